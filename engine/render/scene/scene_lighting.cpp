/*
 * Copies a scene's sky, ambient light, fog and sun into RenderSettings once, on awake. All six are
 * written whatever their values, so defaults also replace earlier settings, and later edits to the
 * fields are not passed on here.
 */
#include "engine/render/scene/scene_lighting.h"

#include "engine/core/field_traits.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/render_settings.h"

namespace engine {

void SceneLighting::awake() {
    RenderSettings::skybox() = skybox;
    RenderSettings::ambientLight() = ambientLight;
    RenderSettings::fog() = fog;
    RenderSettings::fogColor() = fogColor;
    RenderSettings::fogDensity() = fogDensity;
    RenderSettings::sun() = sun;
}

void SceneLighting::reflect(Reflector& r) {
    r.field("skybox", skybox)
        .field("ambientLight", ambientLight)
        .field("fog", fog)
        .field("fogColor", fogColor)
        .field("fogDensity", fogDensity)
        .field("sun", sun);
}

}  // namespace engine

/*
 * Swaps the scene's fog density for the viewpoint's own while it is shown, and leaves fog alone
 * when that value is negative.
 */
#include "rendering/terrain/groundcoat_viewpoint.h"

#include "engine/core/field_traits.h"
#include "engine/core/reflection.h"
#include "engine/render/scene/render_settings.h"

namespace Groundcoat {

void GroundcoatViewpoint::onShownChanged(bool on) {
    if (fogDensity < 0.0f) {
        return;
    }
    if (on) {
        // Must be read before the next line overwrites it.
        sceneFogDensity_ = engine::RenderSettings::fogDensity();
        engine::RenderSettings::fogDensity() = fogDensity;
    } else {
        engine::RenderSettings::fogDensity() = sceneFogDensity_;
    }
}

void GroundcoatViewpoint::reflect(engine::Reflector& r) {
    reflectView(r);
    r.field("fogDensity", fogDensity);
}

}  // namespace Groundcoat

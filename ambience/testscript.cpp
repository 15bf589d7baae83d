/*
 * Copies the toggles' state to the light's shadow mode and the global fog flag each frame; a
 * setting whose toggle is not set is left alone.
 */
#include "ambience/testscript.h"

#include "engine/core/field_traits.h"
#include "engine/render/scene/render_settings.h"

namespace ambience {

void testscript::update() {
    if (mylight && shadow) {
        mylight->shadows = shadow->isOn() ? engine::LightShadows::Soft : engine::LightShadows::None;
    }
    if (foga) {
        engine::RenderSettings::fog() = foga->isOn();
    }
}

void testscript::reflect(engine::Reflector& r) {
    r.field("mylight", mylight).field("shadow", shadow).field("foga", foga);
}

}  // namespace ambience

#include "rendering/terrain/groundcoat_viewpoint.h"

#include "engine/core/field_traits.h"
#include "engine/core/reflection.h"
#include "engine/render/render_settings.h"

namespace Groundcoat {

void GroundcoatViewpoint::Show(bool on) {
    if (on && !shown_ && fogDensity >= 0.0f) {
        sceneFogDensity_ = engine::RenderSettings::fogDensity;
        engine::RenderSettings::fogDensity = fogDensity;
    } else if (!on && shown_ && fogDensity >= 0.0f) {
        engine::RenderSettings::fogDensity = sceneFogDensity_;
    }
    shown_ = on;
    if (view) {
        view->setActive(on);
    }
}

void GroundcoatViewpoint::onDisable() {
    if (shown_) {
        Show(false);
    }
}

void GroundcoatViewpoint::reflect(engine::Reflector& r) {
    r.field("view", view).field("fogDensity", fogDensity);
    r.op("Show", &GroundcoatViewpoint::Show);
}

}  // namespace Groundcoat

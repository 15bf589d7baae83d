#include "engine/render/scene/render_settings.h"

#include "engine/render/assets/material.h"
#include "engine/render/scene/light.h"

namespace engine {

Light* RenderSettings::sunLight() {
    // A named sun that is switched off leaves no sun at all: another directional light (a
    // moon lit as fill) must not take its place and its shadows.
    if (Light* s = sun().get(); s != nullptr) {
        return s->isActiveAndEnabled() ? s : nullptr;
    }
    for (Light* l : Light::all()) {
        if (l->type == LightType::Directional && l->isActiveAndEnabled()) {
            return l;
        }
    }
    return nullptr;
}

void RenderSettings::reset() {
    state() = RenderSettingsState{};
}

}  // namespace engine

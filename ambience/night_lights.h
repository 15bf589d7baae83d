#pragma once

#include "ambience/daynight.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/light.h"

namespace ambience {

// The lights night brings with it: every vehicle's headlights and a faint moonlight, on exactly
// while the day/night switch shows night, so the road and the land stay readable in the dark.
class NightLights : public engine::Script {
    ENGINE_COMPONENT(NightLights)
public:
    engine::Ref<daynight> dayNight;
    engine::Ref<engine::Light> moonlight;

    void lateUpdate() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace ambience

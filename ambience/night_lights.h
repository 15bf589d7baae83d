#pragma once

#include <cstdint>
#include <vector>

#include "ambience/daynight.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/light.h"
#include "vehicle/headlights.h"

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

private:
    // Every live vehicle's headlights, looked up again only when the world's objects changed.
    std::vector<engine::Ref<vehicle::Headlights>> lamps_;
    uint64_t lampsVersion_ = 0;
};

}  // namespace ambience

#pragma once

#include <memory>
#include <vector>

#include "ambience/sky_presets.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/assets/material.h"
#include "engine/render/scene/light.h"
#include "engine/ui/toggle.h"

namespace ambience {

// Applies the player's day/night and sun choice to sky, ambient light, fog, the sun light, a set
// of objects and the camera's sun shafts and colour grading, every frame, and stores it.
class daynight : public engine::Script {
    ENGINE_COMPONENT(daynight)
public:
    static constexpr float kSunGamma = 0.55f;
    static constexpr float kNoSunGamma = 0.65f;

    engine::Ref<engine::Light> mylight;
    float dayintensity = kDayIntensity;
    float nightintensity = kNightIntensity;
    // When a scene sets no sky, the procedural day and night skies.
    std::shared_ptr<engine::Material> daysky;
    std::shared_ptr<engine::Material> nightsky;
    // Off at night, on by day.
    std::vector<engine::Ref<engine::GameObject>> rp;
    engine::Ref<engine::Toggle> nt;
    engine::Ref<engine::Toggle> soo;
    // Carries SunShafts and ColorGrading.
    engine::Ref<engine::GameObject> cam;

    void start() override;
    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    void applyNight(bool night);
    void applySun(bool on);
};

}  // namespace ambience

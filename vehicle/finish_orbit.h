#pragma once

#include "engine/core/component.h"
#include "vehicle/camera_ground.h"

namespace vehicle {

// The finish view: circles the shown vehicle slowly, looking at it. It runs on unscaled time,
// so it keeps turning while the game is paused.
class FinishOrbit : public engine::Script {
    ENGINE_COMPONENT(FinishOrbit)
public:
    // Metres out from the vehicle's ends and up from its focus.
    float radius = 5.0f;
    float height = 2.5f;
    float degreesPerSecond = 20.0f;
    float clearance = 0.6f;
    int groundLayers = static_cast<int>(kGroundLayers);

    void onEnable() override;
    void lateUpdate() override;
    void reflect(engine::Reflector& r) override;

private:
    float angle_ = 0.0f;  // degrees about y, 0 in front of the vehicle
    bool placed_ = false;
};

}  // namespace vehicle

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "vehicle/camera_ground.h"

namespace vehicle {

class VehicleController;

// The driving camera: follows the shown vehicle from behind and above, easing after its
// position and heading, looking at it, and never sinking into the ground.
class SmoothFollow : public engine::Script {
    ENGINE_COMPONENT(SmoothFollow)
public:
    // Metres behind the vehicle's tail and above its roof.
    float distance = 5.0f;
    float height = 1.6f;
    // How quickly the camera catches up (per second): position, then heading.
    float positionDamping = 6.0f;
    float rotationDamping = 4.0f;
    // Least height above the ground.
    float clearance = 0.6f;
    int groundLayers = static_cast<int>(kGroundLayers);

    // Jumps straight to its place behind the vehicle at the next update instead of easing
    // there: after the vehicle was moved in one go, easing would sweep through the hill.
    void snap() { snap_ = true; }

    void onEnable() override;
    void lateUpdate() override;
    void reflect(engine::Reflector& r) override;

private:
    engine::Ref<VehicleController> target_;
    float heading_ = 0.0f;  // radians about y, 0 facing +z
    bool snap_ = true;
};

}  // namespace vehicle

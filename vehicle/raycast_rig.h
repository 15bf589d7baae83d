#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/raycast_vehicle.h"
#include "vehicle/vehicle_tuning.h"

namespace vehicle {

using engine::RigSnapshot;
using engine::WheelCommand;
using engine::WheelMount;
using engine::WheelSnapshot;
using engine::WheelState;

// A vehicle's wheels and body forces on the physics world, set up from its tuning: the engine's
// raycast vehicle under the names the controller speaks.
class RaycastRig {
public:
    // Null with `error` set when the body has no physics body (inactive, no world).
    static std::unique_ptr<RaycastRig> create(engine::PhysicsWorld& world, engine::Rigidbody& body,
                                              const std::vector<WheelMount>& wheels,
                                              const VehicleTuning& tuning, std::string* error);

    // The world went away first: its physics no longer holds this rig.
    void forgetWorld() { rig_->forgetWorld(); }
    // Whether the rig still sits on this body's current physics body and centre of mass.
    bool fits(engine::Rigidbody& body) const { return rig_->fits(body); }

    float forwardSpeed() const { return rig_->forwardSpeed(); }
    float climb() const { return rig_->climb(); }
    void apply(const std::vector<WheelCommand>& commands, float dt) { rig_->apply(commands, dt); }
    void hold(float maxForce) { rig_->hold(maxForce); }

    int wheelCount() const { return rig_->wheelCount(); }
    WheelState wheel(int index) const { return rig_->wheel(index); }

    RigSnapshot snapshot() const { return rig_->snapshot(); }
    bool restore(const RigSnapshot& s) { return rig_->restore(s); }

    // Rigs alive in the process, for leak checks.
    static int liveCount() { return engine::RaycastVehicle::liveCount(); }

private:
    explicit RaycastRig(std::unique_ptr<engine::RaycastVehicle> rig) : rig_(std::move(rig)) {}
    std::unique_ptr<engine::RaycastVehicle> rig_;
};

}  // namespace vehicle

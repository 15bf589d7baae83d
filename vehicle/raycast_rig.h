#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "vehicle/vehicle_tuning.h"

namespace engine {
class PhysicsWorld;
class Rigidbody;
}  // namespace engine

namespace vehicle {

// Where one wheel hangs, in the vehicle object's unscaled space.
struct WheelMount {
    engine::Vector3 hardpoint{0.0f};  // top of the suspension; the wheel hangs straight down
    float restLength = 0.0f;
    float radius = 0.0f;
    bool front = false;
};

// What the controller asks of one wheel for the next step.
struct WheelCommand {
    float driveForce = 0.0f;  // N along the wheel
    float brakeForce = 0.0f;  // N
    float steer = 0.0f;       // radians, positive to the right
    float gripScale = 1.0f;
};

// One wheel as the latest step left it.
struct WheelState {
    float suspensionLength = 0.0f;
    float steer = 0.0f;     // radians, positive to the right
    float rotation = 0.0f;  // radians rolled forwards, wrapped to one turn
    bool grounded = false;
};

// What one wheel carries from one step to the next.
struct WheelSnapshot {
    float suspensionLength = 0.0f;
    float steer = 0.0f;
    float rotation = 0.0f;
    float spin = 0.0f;  // radians per step, kept up while the wheel is in the air
    bool grounded = false;
};

// Every wheel of a rig, held in place so taking one allocates nothing.
struct RigSnapshot {
    static constexpr int kMaxWheels = 8;
    std::array<WheelSnapshot, kMaxWheels> wheels{};
    int count = 0;  // 0: not taken
};

// A Bullet raycast vehicle on a Rigidbody's body: wheels cast down onto everything the vehicle's
// layer collides with except itself and triggers. It is an action of the physics world's Bullet
// world while it lives; freeing it takes it out again.
class RaycastRig {
public:
    // Null with `error` set when the body has no Bullet body (inactive, no world).
    static std::unique_ptr<RaycastRig> create(engine::PhysicsWorld& world, engine::Rigidbody& body,
                                              const std::vector<WheelMount>& wheels,
                                              const VehicleTuning& tuning, std::string* error);
    ~RaycastRig();
    RaycastRig(const RaycastRig&) = delete;
    RaycastRig& operator=(const RaycastRig&) = delete;

    // The world went away first: its Bullet world no longer holds this rig.
    void forgetWorld();
    // Whether the rig still sits on this body's current Bullet body and centre of mass.
    bool fits(engine::Rigidbody& body) const;

    // Speed in m/s along the vehicle's forward axis (negative backwards).
    float forwardSpeed() const;
    // The sine of the angle the vehicle's nose points up.
    float climb() const;
    // Sets the wheels for the next step and adds the body forces (anti-roll, downforce, drag).
    void apply(const std::vector<WheelCommand>& commands, float dt);

    // Parked: cancels the pull of gravity along the ground, up to `maxForce` newtons, so the
    // brakes hold the vehicle still instead of letting it creep (Bullet's brakes act after each
    // step's motion). Only with a wheel on the ground.
    void hold(float maxForce);

    int wheelCount() const;
    WheelState wheel(int index) const;

    // Empty (count 0) for a rig with more wheels than a snapshot holds.
    RigSnapshot snapshot() const;
    // False, changing nothing, when the snapshot was taken of a rig with other wheels.
    bool restore(const RigSnapshot& s);

    // Rigs alive in the process, for leak checks.
    static int liveCount();

private:
    struct Impl;
    explicit RaycastRig(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vehicle

#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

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

// What the raycast vehicle takes of a vehicle's tuning.
struct RaycastVehicleTuning {
    float mass = 0.0f;                // kg
    float stiffness = 0.0f;           // spring force per kg of vehicle per metre (1/s²)
    float compressionDamping = 0.0f;  // fraction of critical damping
    float reboundDamping = 0.0f;
    float travel = 0.0f;  // m of compression allowed below the rest length
    float grip = 0.0f;    // friction coefficient
    float rollInfluence = 0.0f;
    float antiRollFront = 0.0f;  // anti-roll bar as a share of one wheel's spring rate
    float antiRollRear = 0.0f;
    float downforce = 0.0f;  // N per (m/s)²
    float airDrag = 0.0f;    // N per (m/s)²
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
class RaycastVehicle {
public:
    // Null with `error` set when the body has no Bullet body (inactive, no world).
    static std::unique_ptr<RaycastVehicle> create(PhysicsWorld& world, Rigidbody& body,
                                                  const std::vector<WheelMount>& wheels,
                                                  const RaycastVehicleTuning& tuning,
                                                  std::string* error);
    ~RaycastVehicle();
    RaycastVehicle(const RaycastVehicle&) = delete;
    RaycastVehicle& operator=(const RaycastVehicle&) = delete;

    // The world went away first: its Bullet world no longer holds this rig.
    void forgetWorld();
    // Whether the rig still sits on this body's current Bullet body and centre of mass.
    bool fits(Rigidbody& body) const;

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
    explicit RaycastVehicle(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

/*
 * Wraps Bullet's raycast vehicle around an existing Rigidbody, adding anti-roll bars, downforce,
 * air drag and a parking hold. After create registers the rig with the world, Bullet updates the
 * wheels inside each step, while apply sets the controls and extra forces before it. The chassis
 * and world are borrowed: forgetWorld must be called before the world goes away, and fits tells
 * whether the rig still matches its body. Wheel state can be saved and put back through snapshot
 * and restore.
 */
#include "engine/physics/raycast_vehicle.h"

#include "engine/core/context.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_access.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_raycaster.h"

namespace engine {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kGravity = 9.81f;
// Per wheel, the spring may push with this many times the vehicle's weight (hard landings).
constexpr float kMaxSuspensionWeights = 8.0f;

// Held by the engine's context.
struct LiveLiveIgs {
    int value = 0;
};

int& liveRigs() {
    return Context::current().state<LiveLiveIgs>().value;
}

btVector3 toBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}

}  // namespace

// The vehicle uses the raycaster through a plain pointer, so the raycaster is declared first and
// destroyed last. centerOfMass is the value the wheels were mounted with, and a null world means
// there is nothing to unregister from.
struct RaycastVehicle::Impl {
    btDiscreteDynamicsWorld* world = nullptr;
    btRigidBody* chassis = nullptr;
    btVector3 centerOfMass{0, 0, 0};
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    float grip = 1.0f;
    float springRate = 0.0f;  // N/m of one wheel's spring
    float antiRollFront = 0.0f;
    float antiRollRear = 0.0f;
    float downforce = 0.0f;
    float airDrag = 0.0f;
};

// Returns null with a message in error, which must not be null, if the body has no Bullet body
// yet. A body gets one when the world syncs.
std::unique_ptr<RaycastVehicle> RaycastVehicle::create(PhysicsWorld& world, Rigidbody& body,
                                                       const std::vector<WheelMount>& wheels,
                                                       const RaycastVehicleTuning& tuning,
                                                       std::string* error) {
    btRigidBody* chassis = bulletBody(body);
    if (chassis == nullptr) {
        *error = "its Rigidbody is not in the physics world";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->world = bulletWorld(world);
    impl->chassis = chassis;
    impl->centerOfMass = toBt(body.centerOfMass());
    const RaycastVehicleTuning& s = tuning;
    // With stiffness 40 and four wheels this is sqrt(10), about 3.16, so a damping share of 0.5
    // becomes 2 * 0.5 * 3.16 = 3.16. The lower bound of 1 avoids dividing by zero without wheels.
    const float perWheel =
        std::sqrt(s.stiffness / static_cast<float>(std::max<size_t>(wheels.size(), 1)));
    btRaycastVehicle::btVehicleTuning vt;
    vt.m_suspensionStiffness = s.stiffness;
    // Bullet's damping acts per kilogram of the whole body; these give the asked-for share of
    // critical damping for each wheel's corner of it.
    vt.m_suspensionCompression = s.compressionDamping * 2.0f * perWheel;
    vt.m_suspensionDamping = s.reboundDamping * 2.0f * perWheel;
    // Bullet takes the travel in centimetres, so 0.2 becomes 20.
    vt.m_maxSuspensionTravelCm = s.travel * 100.0f;
    vt.m_frictionSlip = tuning.grip;
    // A mass of 1000 allows 1000 * 9.81 * 8 = 78480 N per wheel.
    vt.m_maxSuspensionForce = tuning.mass * kGravity * kMaxSuspensionWeights;
    impl->raycaster = makeWheelRaycaster(impl->world, chassis);
    impl->vehicle = std::make_unique<btRaycastVehicle>(vt, chassis, impl->raycaster.get());
    // x right, y up, z forward, as the engine's objects are.
    impl->vehicle->setCoordinateSystem(0, 1, 2);
    // Hardpoints are given from the object's origin, but the Bullet body's frame sits at its
    // centre of mass, hence the subtraction.
    for (const WheelMount& w : wheels) {
        // With the axle along -x Bullet drives towards +z and positive steering turns right.
        btWheelInfo& info =
            impl->vehicle->addWheel(toBt(w.hardpoint) - impl->centerOfMass, btVector3(0, -1, 0),
                                    btVector3(-1, 0, 0), w.restLength, w.radius, vt, w.front);
        info.m_rollInfluence = tuning.rollInfluence;
    }
    impl->grip = tuning.grip;
    // Bullet's stiffness is per kilogram of chassis; times the mass it gives N/m, so 40 and 1000
    // kg make 40000.
    impl->springRate = s.stiffness * tuning.mass;
    impl->antiRollFront = tuning.antiRollFront;
    impl->antiRollRear = tuning.antiRollRear;
    impl->downforce = tuning.downforce;
    impl->airDrag = tuning.airDrag;
    // The wheels' world axes must exist before the first step reads them.
    impl->vehicle->resetSuspension();
    for (int i = 0; i < impl->vehicle->getNumWheels(); ++i) {
        impl->vehicle->updateWheelTransform(i, false);
    }
    // The second reset is needed because it derives the contact normals from the wheel directions,
    // which exist only after the loop above. The first one supplied the suspension lengths that
    // the loop uses.
    impl->vehicle->resetSuspension();
    // The world now calls the vehicle in each step through a plain pointer, which the destructor
    // takes out again.
    impl->world->addAction(impl->vehicle.get());
    chassis->forceActivationState(DISABLE_DEACTIVATION);
    return std::unique_ptr<RaycastVehicle>(new RaycastVehicle(std::move(impl)));
}

RaycastVehicle::RaycastVehicle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    ++liveRigs();
}

RaycastVehicle::~RaycastVehicle() {
    if (impl_->world != nullptr) {
        impl_->world->removeAction(impl_->vehicle.get());
    }
    --liveRigs();
}

// Afterwards the destructor no longer touches the world, and fits returns false.
void RaycastVehicle::forgetWorld() {
    impl_->world = nullptr;
}

// A rebuilt Bullet body or a shifted centre of mass makes the rig unusable, as its chassis pointer
// or hardpoints would be out of date. The chassis is only compared here, not read.
bool RaycastVehicle::fits(Rigidbody& body) const {
    return impl_->world != nullptr && bulletBody(body) == impl_->chassis &&
           toBt(body.centerOfMass()) == impl_->centerOfMass;
}

// Signed speed along the chassis's own z axis, so rolling backwards is negative and sideways
// sliding adds nothing.
float RaycastVehicle::forwardSpeed() const {
    const btMatrix3x3& basis = impl_->chassis->getWorldTransform().getBasis();
    return basis.getColumn(2).dot(impl_->chassis->getLinearVelocity());
}

// The height part of the unit forward axis, which is the sine of the pitch: 0.5 means the nose
// points up by 30 degrees.
float RaycastVehicle::climb() const {
    return impl_->chassis->getWorldTransform().getBasis().getColumn(2).y();
}

// Meant to run once per fixed step with that step's length, because Bullet clears the added forces
// after stepping. The brake force becomes an impulse: 2400 N over 1/120 s is 20. Wheels beyond the
// end of commands keep their earlier controls.
void RaycastVehicle::apply(const std::vector<WheelCommand>& commands, float dt) {
    btRaycastVehicle& v = *impl_->vehicle;
    btRigidBody& chassis = *impl_->chassis;
    const int n = std::min(v.getNumWheels(), static_cast<int>(commands.size()));
    for (int i = 0; i < n; ++i) {
        const WheelCommand& c = commands[static_cast<size_t>(i)];
        btWheelInfo& w = v.getWheelInfo(i);
        v.applyEngineForce(c.driveForce, i);
        // Bullet's brake is an impulse per step.
        v.setBrake(c.brakeForce * dt, i);
        v.setSteeringValue(c.steer, i);
        // Scaled from the stored grip each time, so repeated calls do not compound.
        w.m_frictionSlip = impl_->grip * c.gripScale;
        // Drops whole turns to keep the angle small and precise without a visible jump; the sign
        // stays, so 7.0 becomes about 0.717 and -7.0 about -0.717.
        if (std::abs(w.m_rotation) > kTwoPi) {
            w.m_rotation = std::fmod(w.m_rotation, kTwoPi);
        }
    }

    const btMatrix3x3& basis = chassis.getWorldTransform().getBasis();
    const btVector3 up = basis.getColumn(1);
    // Each axle's bar pushes the extended side down and the compressed side up, levelling the
    // body in corners without stiffening the ride over bumps.
    for (int left = 0; left + 1 < v.getNumWheels(); left += 2) {
        // Wheels are taken in pairs by mounting order, left before right. The first pair uses the
        // front bar, later pairs the rear one, and an odd last wheel gets none.
        const btWheelInfo& l = v.getWheelInfo(left);
        const btWheelInfo& r = v.getWheelInfo(left + 1);
        const float share = left == 0 ? impl_->antiRollFront : impl_->antiRollRear;
        // Positive when the left spring is longer. A share of 0.5, a rate of 40000 and lengths of
        // 0.30 and 0.25 give 0.5 * 40000 * 0.05 = 1000 N, down on the left and up on the right.
        const float force =
            share * impl_->springRate *
            (l.m_raycastInfo.m_suspensionLength - r.m_raycastInfo.m_suspensionLength);
        // A wheel in the air has nothing to push against, so its side gets no force. The point is
        // an offset from the centre of mass in world axes, as applyForce expects.
        if (l.m_raycastInfo.m_isInContact) {
            chassis.applyForce(-up * force, basis * l.m_chassisConnectionPointCS);
        }
        if (r.m_raycastInfo.m_isInContact) {
            chassis.applyForce(up * force, basis * r.m_chassisConnectionPointCS);
        }
    }
    const btVector3 velocity = chassis.getLinearVelocity();
    const float speed = velocity.length();
    // Both forces grow with the square of the speed; the drag gets its second factor from the
    // velocity vector itself.
    chassis.applyCentralForce(-up * (impl_->downforce * speed * speed));
    chassis.applyCentralForce(-velocity * (impl_->airDrag * speed));
    // syncBody returns a dynamic body to normal sleeping whenever it adds it again, so the setting
    // is renewed here. A sleeping chassis would not respond to the engine.
    if (chassis.getActivationState() != DISABLE_DEACTIVATION) {
        chassis.forceActivationState(DISABLE_DEACTIVATION);
    }
}

// Cancels the part of gravity that pulls the car along its floor plane, up to maxForce, if at
// least one wheel touches the ground. It lasts for one step.
void RaycastVehicle::hold(float maxForce) {
    btRaycastVehicle& v = *impl_->vehicle;
    bool grounded = false;
    for (int i = 0; i < v.getNumWheels(); ++i) {
        grounded = grounded || v.getWheelInfo(i).m_raycastInfo.m_isInContact;
    }
    if (!grounded) {
        return;
    }
    btRigidBody& chassis = *impl_->chassis;
    const btVector3 up = chassis.getWorldTransform().getBasis().getColumn(1);
    const btVector3 g = chassis.getGravity();
    // Gravity is an acceleration here, and dividing by the inverse mass makes it a force. At 1000
    // kg on a 30 degree slope it is about 4905 N; a maxForce of 3000 shortens it to 3000 in the
    // same direction.
    btVector3 force = -(g - up * g.dot(up)) / chassis.getInvMass();
    if (force.length() > maxForce) {
        force *= maxForce / force.length();
    }
    chassis.applyCentralForce(force);
}

int RaycastVehicle::wheelCount() const {
    return impl_->vehicle->getNumWheels();
}

WheelState RaycastVehicle::wheel(int index) const {
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(index);
    return {w.m_raycastInfo.m_suspensionLength, w.m_steering, w.m_rotation,
            w.m_raycastInfo.m_isInContact};
}

RigSnapshot RaycastVehicle::snapshot() const {
    RigSnapshot s;
    const btRaycastVehicle& v = *impl_->vehicle;
    // A rig with more wheels than a snapshot can hold yields the snapshot as constructed, with no
    // wheel copied.
    if (v.getNumWheels() > RigSnapshot::kMaxWheels) {
        return s;
    }
    s.count = v.getNumWheels();
    for (int i = 0; i < s.count; ++i) {
        const btWheelInfo& w = v.getWheelInfo(i);
        s.wheels[static_cast<size_t>(i)] = {w.m_raycastInfo.m_suspensionLength, w.m_steering,
                                            w.m_rotation, w.m_deltaRotation,
                                            w.m_raycastInfo.m_isInContact};
    }
    return s;
}

// Puts back wheel state only; the chassis pose and velocity are not part of it. An empty snapshot
// or another wheel count changes nothing and returns false.
bool RaycastVehicle::restore(const RigSnapshot& s) {
    btRaycastVehicle& v = *impl_->vehicle;
    if (s.count == 0 || s.count != v.getNumWheels()) {
        return false;
    }
    for (int i = 0; i < s.count; ++i) {
        const WheelSnapshot& from = s.wheels[static_cast<size_t>(i)];
        btWheelInfo& w = v.getWheelInfo(i);
        w.m_raycastInfo.m_suspensionLength = from.suspensionLength;
        w.m_raycastInfo.m_isInContact = from.grounded;
        w.m_steering = from.steer;
        w.m_rotation = from.rotation;
        w.m_deltaRotation = from.spin;
    }
    return true;
}

int RaycastVehicle::liveCount() {
    return liveRigs();
}

}  // namespace engine

#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyProxy;
}

enum class ForceMode {
    Force,           // newtons, spread over the next step
    Impulse,         // newton-seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
    Acceleration,    // metres per second squared over the next step, whatever the mass
};

enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

// Puts its object under the physics world's control: the body moves the Transform each step
// (or follows it, when kinematic), built from the colliders of its object and its children.
class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1.0f;
    // Fraction of velocity lost per second, roughly: v' = v * (1 - drag * dt).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool useGravity = true;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& radiansPerSecond);

    void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);

    // In the object's space; set it to stop the colliders deciding it.
    Vector3 centerOfMass() const;
    void setCenterOfMass(const Vector3& local);
    void resetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    // The body's pose at the latest step (the Transform may be between steps).
    Vector3 position() const;
    Quaternion rotation() const;
    // Moves the body at once, Transform included.
    void setPositionAndRotation(const Vector3& p, const Quaternion& q);

    // What the body carries from one step to the next: its centre-of-mass frame, exactly as
    // the physics holds it, and its velocities.
    struct Snapshot {
        Vector3 origin{0.0f};
        Vector3 basis[3]{Vector3(0.0f), Vector3(0.0f), Vector3(0.0f)};  // rows of its rotation
        Vector3 velocity{0.0f};
        Vector3 angularVelocity{0.0f};
        bool valid = false;

        // The body's up axis in the world.
        Vector3 up() const { return {basis[0].y, basis[1].y, basis[2].y}; }
    };
    // Invalid for a kinematic body or one that is not in the world.
    Snapshot snapshot() const;
    // Puts the body back as the snapshot found it, Transform included, and forgets its contacts,
    // so the same snapshot always leads to the same steps; false when it cannot.
    bool restore(const Snapshot& s);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    static const std::vector<Rigidbody*>& all();

    void reflect(Reflector& r) override;

private:
    friend class PhysicsWorld;
    friend btRigidBody* bulletBody(Rigidbody& body);
    physics_detail::BodyProxy* body() const;
    Vector3 centerOfMassField() const;
    void setCenterOfMassField(Vector3 local);

    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyProxy* proxy_ = nullptr;
    Vector3 centerOfMass_{0.0f};
    bool customCenterOfMass_ = false;
};

}  // namespace engine

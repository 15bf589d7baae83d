/*
 * Turns velocity, force, centre-of-mass and pose requests on a component into calls on a Bullet
 * rigid body. Most of them go through body(), which asks the world to sync the scene when the
 * proxy is absent, empty or dirty, so even a const getter can rebuild physics state. Changing the
 * centre of mass only marks the proxy dirty, and the next body() call does the work. Bullet's
 * frame sits at the centre of mass, so `com` converts between it and the object's pose. snapshot()
 * and restore() carry the state that makes a step repeatable.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/context.h"

#include <algorithm>

#include "engine/core/field_traits.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::fromBt;
using physics_detail::toBt;

namespace {

// Held by the engine's context.
struct LiveRegistry {
    // Non-owning: the constructor adds each pointer and the destructor takes it out.
    std::vector<Rigidbody*> value{};
};

std::vector<Rigidbody*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}

}  // namespace

// With no current world the body is still registered, and its getters answer with zero velocity,
// the stored centre or the Transform until world_ is set.
Rigidbody::Rigidbody() {
    registry().push_back(this);
    if (PhysicsWorld* w = PhysicsWorld::current()) {
        w->join(*this);
    }
}

// The list searched is that of the context current now, so a body must be destroyed under the
// context it was created in.
Rigidbody::~Rigidbody() {
    if (world_ != nullptr) {
        world_->leave(*this);
    }
    std::erase(registry(), this);
}

// This is the live list, not a copy: creating or destroying a Rigidbody while iterating over it
// invalidates the iterators.
const std::vector<Rigidbody*>& Rigidbody::all() {
    return registry();
}

physics_detail::BodyProxy* Rigidbody::body() const {
    PhysicsWorld* w = world_;
    if (w == nullptr) {
        return nullptr;
    }
    if (proxy_ == nullptr || !proxy_->body || proxy_->dirty) {
        w->syncScene();
    }
    // proxy_ is read again because the sync may have set or emptied it; callers must still expect
    // null.
    return proxy_ != nullptr && proxy_->body ? proxy_ : nullptr;
}

Vector3 Rigidbody::velocity() const {
    auto* b = body();
    return b != nullptr ? fromBt(b->body->getLinearVelocity()) : Vector3(0.0f);
}

void Rigidbody::setVelocity(const Vector3& v) {
    if (auto* b = body(); b != nullptr && !isKinematic) {
        b->body->setLinearVelocity(toBt(v));
        // Setting a velocity does not wake a sleeping body in Bullet, so it is activated
        // explicitly.
        b->body->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    auto* b = body();
    return b != nullptr ? fromBt(b->body->getAngularVelocity()) : Vector3(0.0f);
}

void Rigidbody::setAngularVelocity(const Vector3& radiansPerSecond) {
    if (auto* b = body(); b != nullptr && !isKinematic) {
        b->body->setAngularVelocity(toBt(radiansPerSecond));
        b->body->activate(true);
    }
}

void Rigidbody::addForce(const Vector3& force, ForceMode mode) {
    auto* b = body();
    if (b == nullptr || isKinematic) {
        return;
    }
    btRigidBody& rb = *b->body;
    const btVector3 f = toBt(force);
    // Forces add up until the next step, while impulses and velocity changes act at once. With a 2
    // kg body, an input of 10 and a 0.02 s step, Force gives 0.1 m/s, Acceleration 0.2 m/s (20 N),
    // Impulse 5 m/s and VelocityChange 10 m/s.
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            rb.applyCentralForce(f * b->mass);
            break;
        case ForceMode::Impulse:
            rb.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            rb.setLinearVelocity(rb.getLinearVelocity() + f);
            break;
    }
    rb.activate(true);
}

void Rigidbody::addTorque(const Vector3& torque, ForceMode mode) {
    auto* b = body();
    if (b == nullptr || isKinematic) {
        return;
    }
    btRigidBody& rb = *b->body;
    const btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Inverting the inverse tensor gives the world inertia, which turns an angular
            // acceleration into the torque that produces it. The tensor must be invertible.
            rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            rb.setAngularVelocity(rb.getAngularVelocity() + t);
            break;
    }
    rb.activate(true);
}

void Rigidbody::addForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                                   ForceMode mode) {
    auto* b = body();
    if (b == nullptr || isKinematic) {
        return;
    }
    // The arm runs from the centre of mass, not the object's origin. An arm of (0, 0, 2) with a
    // force of (0, 10, 0) gives a torque of (-20, 0, 0); a force through the centre gives none.
    const Vector3 arm = worldPoint - fromBt(b->body->getCenterOfMassPosition());
    addForce(force, mode);
    addTorque(glm::cross(arm, force), mode);
}

Vector3 Rigidbody::centerOfMass() const {
    auto* b = body();
    // The centre in use, which the colliders may have decided; the stored value serves only while
    // there is no body.
    return b != nullptr ? fromBt(b->com.getOrigin()) : centerOfMass_;
}

void Rigidbody::setCenterOfMass(const Vector3& local) {
    centerOfMass_ = local;
    customCenterOfMass_ = true;
    if (proxy_ != nullptr) {
        proxy_->dirty = true;
    }
}

void Rigidbody::resetCenterOfMass() {
    customCenterOfMass_ = false;
    if (proxy_ != nullptr) {
        proxy_->dirty = true;
    }
}

Vector3 Rigidbody::worldCenterOfMass() const {
    auto* b = body();
    return b != nullptr ? fromBt(b->body->getCenterOfMassPosition()) : transform().position();
}

Vector3 Rigidbody::position() const {
    auto* b = body();
    // Undoes the centre-of-mass offset: with an unrotated body at height 5 and its centre 1 above
    // the object's origin, the object is at height 4.
    return b != nullptr ? fromBt((b->body->getWorldTransform() * b->com.inverse()).getOrigin())
                        : transform().position();
}

Quaternion Rigidbody::rotation() const {
    auto* b = body();
    return b != nullptr ? fromBt(b->body->getWorldTransform().getRotation())
                        : transform().rotation();
}

void Rigidbody::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // The Transform has to change before the sync, which brings the body to it without waiting for
    // a step.
    transform().setPositionAndRotation(p, q);
    if (world_ != nullptr) {
        world_->syncScene();
    }
}

Rigidbody::Snapshot Rigidbody::snapshot() const {
    Snapshot s;
    auto* b = body();
    if (b == nullptr || !b->inWorld || isKinematic) {
        return s;
    }
    const btTransform& frame = b->body->getWorldTransform();
    s.origin = fromBt(frame.getOrigin());
    // The rotation is copied row by row because a trip through a quaternion would round it, and
    // restored steps would drift from the first run.
    for (int i = 0; i < 3; ++i) {
        s.basis[i] = fromBt(frame.getBasis()[i]);
    }
    s.velocity = fromBt(b->body->getLinearVelocity());
    s.angularVelocity = fromBt(b->body->getAngularVelocity());
    s.valid = true;
    return s;
}

bool Rigidbody::restore(const Snapshot& s) {
    PhysicsWorld* w = world_;
    auto* b = body();
    if (!s.valid || w == nullptr || b == nullptr || !b->inWorld || isKinematic) {
        return false;
    }
    btRigidBody& rb = *b->body;
    btTransform frame;
    frame.setOrigin(toBt(s.origin));
    frame.getBasis().setValue(s.basis[0].x, s.basis[0].y, s.basis[0].z, s.basis[1].x, s.basis[1].y,
                              s.basis[1].z, s.basis[2].x, s.basis[2].y, s.basis[2].z);
    // Also turns the world inertia tensor with the body, as a step leaves it.
    rb.setCenterOfMassTransform(frame);
    // The velocities must follow the frame: setCenterOfMassTransform copies the body's old
    // velocities into the interpolation ones, which are overwritten here too.
    rb.setLinearVelocity(toBt(s.velocity));
    rb.setAngularVelocity(toBt(s.angularVelocity));
    rb.setInterpolationLinearVelocity(toBt(s.velocity));
    rb.setInterpolationAngularVelocity(toBt(s.angularVelocity));
    // Drops forces queued since the last step, which would otherwise act on the restored state.
    rb.clearForces();
    rb.setDeactivationTime(0.0f);
    rb.activate(true);
    // No interpolation from where the body was: it is here now.
    b->previous = frame;
    b->latest = frame;
    const btTransform objectFrame = frame * b->com.inverse();
    Transform& t = transform();
    t.setPositionAndRotation(fromBt(objectFrame.getOrigin()), fromBt(objectFrame.getRotation()));
    // Read back after the Transform was written, so the record holds the pose and version it has
    // now, not those from before the restore.
    b->written = {t.position(), t.rotation()};
    b->writtenVersion = t.version();
    btDiscreteDynamicsWorld& world = w->impl().world;
    // The body moved outside a step, so its broadphase box still lies around the old place until
    // refreshed.
    world.updateSingleAabb(&rb);
    // Contact points kept from before would warm-start the next steps differently each time.
    if (btBroadphaseProxy* proxy = rb.getBroadphaseHandle()) {
        // Frees the cached contact data of this body's pairs but keeps the pairs themselves, so
        // contacts are built afresh in the next step.
        world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
            proxy, world.getDispatcher());
    }
    return true;
}

bool Rigidbody::isSleeping() const {
    auto* b = body();
    // A kinematic body, or a missing one, counts as awake.
    return b != nullptr && !isKinematic && !b->body->isActive();
}

void Rigidbody::sleep() {
    if (auto* b = body(); b != nullptr && !isKinematic) {
        // Velocities are cleared first so that the body does not resume its old motion when
        // something wakes it.
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        b->body->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::wakeUp() {
    if (auto* b = body()) {
        b->body->activate(true);
    }
}

// Gives the stored value rather than the centre in use, so reading the property never triggers a
// sync.
Vector3 Rigidbody::centerOfMassField() const {
    return centerOfMass_;
}

void Rigidbody::setCenterOfMassField(Vector3 local) {
    setCenterOfMass(local);
}

void Rigidbody::reflect(Reflector& r) {
    r.field("mass", mass)
        .field("drag", drag)
        .field("angularDrag", angularDrag)
        .field("isKinematic", isKinematic)
        .field("useGravity", useGravity)
        .field("interpolation", interpolation)
        .property("centerOfMass", &Rigidbody::centerOfMassField, &Rigidbody::setCenterOfMassField);
}

// The proxy keeps ownership, and a later sync may replace the body, so fetch the pointer again
// instead of storing it.
btRigidBody* bulletBody(Rigidbody& body) {
    auto* b = body.body();
    return b != nullptr ? b->body.get() : nullptr;
}

}  // namespace engine

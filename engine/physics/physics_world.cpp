/*
 * Owns the Bullet world and drives it once per frame: sync the scene in, run the fixed steps that
 * are due, write poses back to the Transforms, then report triggers. Colliders and bodies register
 * through join and leave, while their proxies are made by the sync code and destroyed here. The
 * newest world is the current one and takes over every live member; when it dies, the world before
 * it takes them back. Members hold raw pointers to their world and proxy, so each removal must
 * clear both sides.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider_shapes.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::BodyProxy;
using physics_detail::ColliderProxy;
using physics_detail::fromBt;
using physics_detail::Pose;
using physics_detail::toBt;

namespace {

// Held by the engine's context.
struct CurrentWorld {
    PhysicsWorld* value = nullptr;
};
// Returns a reference, so the constructor and destructor can swap the current world through it.
PhysicsWorld*& currentWorld() {
    return Context::current().state<CurrentWorld>().value;
}

// Drops pairs whose layers ignore each other, on top of Bullet's group and mask test.
class LayerFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        // An installed callback replaces Bullet's own test, so the group and mask check has to be
        // repeated here.
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) {
            return false;
        }
        const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
        return Physics::layersCollide(oa->getUserIndex2(), ob->getUserIndex2());
    }
};

Pose poseOf(const Transform& t) {
    return {t.position(), t.rotation()};
}

Pose fromBt(const btTransform& t) {
    return {physics_detail::fromBt(t.getOrigin()), physics_detail::fromBt(t.getRotation())};
}

}  // namespace

PhysicsWorld::Impl::Impl() : layerFilter(std::make_unique<LayerFilter>()) {
    // Ghost objects learn of their overlaps only through this callback. The cache keeps plain
    // pointers to it and to the layer filter.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(layerFilter.get());
}

// The world holds plain pointers to these objects, so they are taken out before the proxies that
// own them are destroyed.
PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        if (b->body && b->inWorld) {
            world.removeRigidBody(b->body.get());
        }
    }
    for (auto& c : colliders) {
        if (c->object) {
            world.removeCollisionObject(c->object.get());
        }
    }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()), previous_(currentWorld()) {
    currentWorld() = this;
    // World gravity stays zero, since syncBody gives each body its own.
    impl_->world.setGravity(btVector3(0, 0, 0));
    adoptAll();
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& c : impl_->colliders) {
        c->collider->proxy_ = nullptr;
    }
    for (auto& b : impl_->bodies) {
        b->rb->proxy_ = nullptr;
    }
    // Clearing world_ first matters for the handover below: join would otherwise call leave on
    // this half-destroyed world.
    for (Collider* c : impl_->colliderMembers) {
        c->world_ = nullptr;
    }
    for (Rigidbody* rb : impl_->bodyMembers) {
        rb->world_ = nullptr;
    }
    if (currentWorld() == this) {
        currentWorld() = previous_;
        if (currentWorld() != nullptr) {
            currentWorld()->adoptAll();
        }
    }
}

void PhysicsWorld::adoptAll() {
    for (Rigidbody* rb : Rigidbody::all()) {
        if (rb->world_ != this) {
            join(*rb);
        }
    }
    for (Collider* c : Collider::all()) {
        if (c->world_ != this) {
            join(*c);
        }
    }
}

void PhysicsWorld::join(Collider& c) {
    // A member belongs to one world at a time, so the old world drops its proxy and list entry
    // first.
    if (c.world_ != nullptr) {
        c.world_->leave(c);
    }
    c.world_ = this;
    impl_->colliderMembers.push_back(&c);
    impl_->membersChanged = true;
}

void PhysicsWorld::join(Rigidbody& rb) {
    if (rb.world_ != nullptr) {
        rb.world_->leave(rb);
    }
    rb.world_ = this;
    impl_->bodyMembers.push_back(&rb);
    impl_->membersChanged = true;
}

void PhysicsWorld::leave(Collider& c) {
    // The proxy goes first, then both lists that hold the raw pointer; an entry left in unbuilt
    // would be read by the next refreshColliders.
    colliderGone(c);
    std::erase(impl_->colliderMembers, &c);
    std::erase_if(impl_->unbuilt, [&c](const auto& u) { return u.first == &c; });
    c.world_ = nullptr;
}

void PhysicsWorld::leave(Rigidbody& rb) {
    bodyGone(rb);
    std::erase(impl_->bodyMembers, &rb);
    rb.world_ = nullptr;
}

PhysicsWorld* PhysicsWorld::current() {
    return currentWorld();
}

// Time left over from one frame carries into the next. At 144 Hz a frame brings 6.9 ms against a
// step of 8.3 ms: the first frame takes no step, the second takes one and keeps about 5.6 ms.
void PhysicsWorld::physics(double unscaledDt) {
    const double fixed = Time::fixedDeltaTime();
    // The float step is a hair longer than 1/120 s; without slack a 60 Hz frame would take one
    // step, then three, and a quarter-second frame 29 steps, then 31.
    const double due = fixed * (1.0 - 1e-4);
    accumulator_ += unscaledDt * static_cast<double>(Time::timeScale());
    stepsLastFrame_ = 0;
    syncScene();
    // Nothing bounds the steps but the clamped frame; a step that is not positive takes none.
    while (fixed > 0.0 && accumulator_ >= due) {
        step();
        // The slack lets a step run slightly early, so the remainder can fall just below zero and
        // is held at zero.
        accumulator_ = std::max(accumulator_ - fixed, 0.0);
        ++stepsLastFrame_;
    }
    // The leftover share of a step is the blend factor: 5.6 ms of 8.3 ms gives about 0.67.
    writeTransforms(static_cast<float>(std::clamp(accumulator_ / fixed, 0.0, 1.0)));
    reportTriggers();
}

void PhysicsWorld::step() {
    const float fixed = Time::fixedDeltaTime();
    // Raised before the simulation so that forces added by listeners act in this very step; Bullet
    // clears them afterwards.
    beforeStep.raise(fixed);
    for (auto& b : impl_->bodies) {
        if (b->body) {
            b->previous = b->body->getWorldTransform();
        }
    }
    // With zero substeps allowed, Bullet advances once by exactly this length and keeps no time
    // accumulator of its own.
    impl_->world.stepSimulation(fixed, 0, fixed);
    for (auto& b : impl_->bodies) {
        if (b->body) {
            b->latest = b->body->getWorldTransform();
        }
    }
    ++stepCount_;
}

void PhysicsWorld::writeTransforms(float alpha) {
    for (auto& b : impl_->bodies) {
        // Kinematic bodies are skipped because their Transform is the source of the pose, not its
        // result.
        if (!b->body || !b->inWorld || b->kinematic) {
            continue;
        }
        btTransform frame = b->latest;
        if (b->rb->interpolation == RigidbodyInterpolation::Interpolate) {
            frame.setOrigin(b->previous.getOrigin().lerp(b->latest.getOrigin(), alpha));
            frame.setRotation(b->previous.getRotation().slerp(b->latest.getRotation(), alpha));
        }
        // Bullet's frame sits at the centre of mass; the inverse leads back to the object's
        // origin.
        const Pose pose = fromBt(frame * b->com.inverse());
        Transform& t = b->rb->transform();
        t.setPositionAndRotation(pose.position, pose.rotation);
        // Read back from the Transform, so that syncBody compares with what is really stored and
        // does not take our own write for a teleport.
        b->written = poseOf(t);
        b->writtenVersion = t.version();
    }
}

void PhysicsWorld::colliderGone(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (p == nullptr) {
        return;
    }
    if (p->body != nullptr) {
        BodyProxy& b = *p->body;
        // The compound must let go of the shape before the erase below frees it with the proxy.
        // The dirty flag then makes syncBody rebuild the compound and centre of mass.
        if (b.compound) {
            b.compound->removeChildShape(p->shape.get());
        }
        std::erase(b.children, p);
        b.dirty = true;
    }
    if (p->object) {
        impl_->world.removeCollisionObject(p->object.get());
    }
    c.proxy_ = nullptr;
    std::erase_if(impl_->colliders, [p](const auto& u) { return u.get() == p; });
    impl_->membersChanged = true;
    ++syncCounts_.colliderUpdates;
}

void PhysicsWorld::bodyGone(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_;
    if (b == nullptr) {
        return;
    }
    if (b->body && b->inWorld) {
        impl_->world.removeRigidBody(b->body.get());
    }
    // Its colliders become static (or join another body) at the next sync.
    for (ColliderProxy* c : b->children) {
        c->body = nullptr;
    }
    rb.proxy_ = nullptr;
    std::erase_if(impl_->bodies, [b](const auto& u) { return u.get() == b; });
    impl_->membersChanged = true;
    ++syncCounts_.bodyUpdates;
}

}  // namespace engine

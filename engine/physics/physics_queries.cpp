// Ray and sphere queries against the Bullet world.
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/collision_lookup.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::colliderOf;
using physics_detail::fromBt;
using physics_detail::toBt;

namespace {

// Both query callbacks share this test. An object passes when the bit of its layer is in the mask,
// so a mask of 0 lets nothing through.
bool passes(const btCollisionObject* object, uint32_t layerMask, bool hitTriggers) {
    if (!hitTriggers && physics_detail::isGhost(object)) {
        return false;
    }
    return (LayerMask::maskOf(physics_detail::layerOf(object)) & layerMask) != 0;
}

// The nearest hit on a wanted layer, remembering which child of a body it was.
struct NearestRay : btCollisionWorld::ClosestRayResultCallback {
    uint32_t layerMask;
    bool hitTriggers;
    int child = -1;

    NearestRay(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}

    // Replaces the base class's group and mask test, so the layer mask and the trigger flag alone
    // decide, whatever collision group the object was added with.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return passes(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask,
                      hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Bullet reports a compound's child index as the triangle index when the child has no
        // parts of its own.
        child = -1;
        // Bullet reports a further hit only when it is nearer, so child is set anew each time and
        // stays paired with the object the base class records.
        if (r.m_localShapeInfo != nullptr && r.m_localShapeInfo->m_shapePart == -1) {
            child = r.m_localShapeInfo->m_triangleIndex;
        }
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Collects the colliders that a probe touches, each of them once, although Bullet reports contact
// points one by one. Triggers are included.
struct SphereTouches : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    uint32_t layerMask = 0;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return passes(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask,
                      true);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet can report pairs that are close but still apart. A positive distance is such a
        // gap; zero counts as touching.
        if (cp.getDistance() > 0.0f) {
            return 0;
        }
        // The probe may arrive as either of the two objects, so the other one is found by
        // comparison.
        Collider* c = colliderOf(a->getCollisionObject() == probe ? b : a);
        if (c != nullptr && std::find(found.begin(), found.end(), c) == found.end()) {
            found.push_back(c);
        }
        return 0;
    }
};

}  // namespace

// The direction need not have unit length, and hit may be null for a plain yes or no. When the
// result is false, hit is left unwritten.
bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit* hit, bool hitTriggers) {
    const float length = glm::length(direction);
    // The negated comparison also turns away a NaN maxDistance.
    if (length <= 0.0f || !(maxDistance > 0.0f)) {
        return false;
    }
    syncScene();
    // Bullet needs a finite segment; "no limit" becomes a long one.
    const float reach = std::min(maxDistance, 1.0e6f);
    const Vector3 end = origin + direction / length * reach;
    NearestRay ray(toBt(origin), toBt(end), layerMask, hitTriggers);
    impl_->world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    if (!ray.hasHit()) {
        return false;
    }
    if (hit != nullptr) {
        hit->point = fromBt(ray.m_hitPointWorld);
        hit->normal = glm::normalize(fromBt(ray.m_hitNormalWorld));
        // The fraction is measured along the clamped segment, hence reach and not maxDistance: a
        // fraction of 0.25 on a reach of 40 gives a distance of 10.
        hit->distance = ray.m_closestHitFraction * reach;
        hit->collider = colliderOf(ray.m_collisionObject, ray.child);
        hit->rigidbody = nullptr;
        // The user index tells what the user pointer points to: a BodyProxy for kBodyObject, a
        // ColliderProxy for the objects syncCollider makes. The cast is valid only after this
        // check.
        if (ray.m_collisionObject->getUserIndex() == physics_detail::kBodyObject) {
            hit->rigidbody = static_cast<const physics_detail::BodyProxy*>(
                                 ray.m_collisionObject->getUserPointer())
                                 ->rb;
        }
    }
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& center, float radius,
                                                   uint32_t layerMask) {
    syncScene();
    btSphereShape shape(std::max(radius, 0.0f));
    // The probe is never added to the world. contactTest borrows it and its shape for the call, so
    // both can live on the stack.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    SphereTouches touches;
    touches.probe = &probe;
    touches.layerMask = layerMask;
    impl_->world.contactTest(&probe, touches);
    return touches.found;
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      uint32_t layerMask, RaycastHit* hit, bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w != nullptr && w->raycast(origin, direction, maxDistance, layerMask, hit, hitTriggers);
}

std::vector<Collider*> Physics::overlapSphere(const Vector3& center, float radius,
                                              uint32_t layerMask) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w != nullptr ? w->overlapSphere(center, radius, layerMask) : std::vector<Collider*>{};
}

// Keeps the matrix symmetric: ignoring layers 8 and 9 sets bit 9 in row 8 and bit 8 in row 9.
// Layers outside 0 to 31 have no bit in a row and change nothing.
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        return;
    }
    const uint32_t ia = settings().ignore[a];
    const uint32_t ib = settings().ignore[b];
    if (ignore) {
        settings().ignore[a] |= 1u << b;
        settings().ignore[b] |= 1u << a;
    } else {
        settings().ignore[a] &= ~(1u << b);
        settings().ignore[b] &= ~(1u << a);
    }
    // The version moves only if a bit really changed, so repeating a setting does not look like a
    // new matrix.
    if (ia != settings().ignore[a] || ib != settings().ignore[b]) {
        ++settings().matrixVersion;
    }
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        return false;
    }
    // One row is enough, because ignoreLayerCollision writes both. The shift binds tighter than
    // the mask, so bit b is moved down first.
    return (settings().ignore[a] >> b & 1u) != 0;
}

void Physics::resetSettings() {
    settings().gravity = {0.0f, -9.81f, 0.0f};
    for (uint32_t& row : settings().ignore) {
        row = 0;
    }
    ++settings().matrixVersion;
}

btDiscreteDynamicsWorld* bulletWorld(PhysicsWorld& world) {
    return &world.impl().world;
}

}  // namespace engine

// Trigger entries: which colliders overlap each trigger after the steps, and the scripts told.
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/physics/collision_lookup.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace physics_detail {

// The user index says which proxy type the user pointer holds, so the two must be set together. An
// object with neither role, or a body with no children, gives null.
Collider* colliderOf(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() == kColliderObject) {
        return static_cast<const ColliderProxy*>(object->getUserPointer())->collider;
    }
    if (object->getUserIndex() != kBodyObject) {
        return nullptr;
    }
    const auto* b = static_cast<const BodyProxy*>(object->getUserPointer());
    if (b->children.empty()) {
        return nullptr;
    }
    // The default of -1, or an index out of range, falls through to the first child.
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size())) {
        return b->children[static_cast<size_t>(childIndex)]->collider;
    }
    return b->children.front()->collider;
}

Collider* colliderOf(const btCollisionObjectWrapper* wrapper) {
    const btCollisionObject* object = wrapper->getCollisionObject();
    if (object->getUserIndex() == kBodyObject) {
        const auto* b = static_cast<const BodyProxy*>(object->getUserPointer());
        // Bullet nests a wrapper for each level of a compound, so the walk goes outward until a
        // shape matches. Each proxy owns its shape, so the pointer identifies one collider.
        for (const btCollisionObjectWrapper* w = wrapper; w != nullptr; w = w->m_parent) {
            for (const ColliderProxy* c : b->children) {
                if (c->shape.get() == w->getCollisionShape()) {
                    return c->collider;
                }
            }
        }
    }
    return colliderOf(object);
}

}  // namespace physics_detail

namespace {

using physics_detail::colliderOf;

// Collects the colliders of one object that truly touch a trigger (not just its bounds).
struct TouchCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* trigger = nullptr;
    std::vector<Collider*>& touched;

    explicit TouchCollector(std::vector<Collider*>& into) : touched(into) {}

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // A positive distance is a gap: the shapes are near but do not touch.
        if (cp.getDistance() > 0.0f) {
            return 0;
        }
        // Bullet may pass the pair in either order.
        const btCollisionObjectWrapper* other = a->getCollisionObject() == trigger ? b : a;
        Collider* c = colliderOf(other);
        // One collider can yield several contact points but is listed once.
        if (c != nullptr && std::find(touched.begin(), touched.end(), c) == touched.end()) {
            touched.push_back(c);
        }
        return 0;
    }
};

void tellScripts(GameObject& go, Collider& other) {
    Ref<Collider> alive(&other);
    for (Script* s : go.getComponents<Script>()) {
        Ref<Script> script(s);
        // An earlier handler may have destroyed the other collider or this script, or disabled it,
        // so all are checked before each call. The Ref comes before the use of s, which may
        // dangle.
        if (!alive || !script || !s->isActiveAndEnabled()) {
            continue;
        }
        try {
            s->onTriggerEnter(other);
        } catch (const std::exception& e) {
            Log::engineError(std::string(s->typeName()) + " on " + go.name() +
                             " failed in onTriggerEnter: " + e.what());
        }
    }
}

}  // namespace

// Gathers this frame's touching pairs, compares them with the last frame's, and only then runs
// scripts, which may add or remove colliders and so must not run inside the loop over them. With
// (3, 7) known and (3, 7), (3, 9) found, only (3, 9) is reported. A pair that separates is dropped
// silently and counts as new when it touches again.
void PhysicsWorld::reportTriggers() {
    Impl& m = *impl_;
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entered;
    // Kept from frame to frame, so a body resting in a trigger costs no allocation.
    std::vector<std::pair<int, int>>& now = m.overlapsNow;
    now.clear();
    for (auto& p : m.colliders) {
        if (!p->ghost || !p->object) {
            continue;
        }
        auto* ghost = static_cast<btPairCachingGhostObject*>(p->object.get());
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            // Triggers report bodies (moving or kinematic), never the static world.
            if (physics_detail::isGhost(other) ||
                other->getUserIndex() != physics_detail::kBodyObject) {
                continue;
            }
            m.touched.clear();
            TouchCollector touch(m.touched);
            touch.trigger = ghost;
            // The ghost's list comes from bounding boxes, so each candidate gets an exact test.
            m.world.contactPairTest(ghost, other, touch);
            for (Collider* c : m.touched) {
                const std::pair<int, int> key{p->collider->instanceId(), c->instanceId()};
                // A linear search, because this list is not sorted until the loop ends.
                if (std::find(now.begin(), now.end(), key) != now.end()) {
                    continue;
                }
                // Pairs already known are recorded too, or they would count as new next frame.
                now.push_back(key);
                if (!std::binary_search(m.overlaps.begin(), m.overlaps.end(), key)) {
                    entered.emplace_back(Ref<Collider>(p->collider), Ref<Collider>(c));
                }
            }
        }
    }
    // The binary search above needs the stored list sorted. The swap comes before any script runs
    // and leaves the old buffer to be reused.
    std::sort(now.begin(), now.end());
    m.overlaps.swap(now);
    for (auto& [trigger, other] : entered) {
        if (trigger && other) {
            tellScripts(trigger->gameObject(), *other);
        }
        // Checked again, since the trigger's scripts may have destroyed either collider.
        if (trigger && other) {
            tellScripts(other->gameObject(), *trigger);
        }
    }
}

}  // namespace engine

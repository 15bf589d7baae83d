#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/math/math.h"

namespace engine {

class Collider;
class Rigidbody;
struct RaycastHit;
namespace physics_detail {
struct BodyProxy;
struct ColliderProxy;
}  // namespace physics_detail

// The frame system that runs the physics world: fixed 120 Hz steps that catch up with all of
// the frame's scaled game time, Transforms written back (interpolated between the last two
// steps for bodies that ask), then trigger entries reported to scripts. One is current at a time.
class PhysicsWorld : public FrameSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The newest live world, or null.
    static PhysicsWorld* current();

    // Steps through all of the frame's scaled time, so physics keeps the game clock's pace
    // whatever the frame rate; the engine hands it the frame already clamped.
    void physics(double unscaledDt) override;

    // Runs one fixed step now, without writing Transforms or reporting triggers.
    void step();
    // Brings bodies and colliders up to date with the scene (creation, removal, moved
    // Transforms, changed fields); steps and queries do it themselves. Which colliders are in
    // the world is looked at again only after the hierarchy changed; otherwise only moved
    // Transforms and changed shape fields are looked for, and nothing else is touched.
    void syncScene();

    // What syncing has done so far, to tell a sync that did nothing from one that did.
    struct SyncCounts {
        // Passes that decided again which colliders and bodies take part.
        uint64_t membershipPasses = 0;
        // Colliders placed, moved, re-shaped, refiltered or taken out.
        uint64_t colliderUpdates = 0;
        // Bodies teleported, rebuilt or re-added.
        uint64_t bodyUpdates = 0;
    };
    const SyncCounts& syncCounts() const { return syncCounts_; }

    // Raised before each fixed step with its length, for forces that act every step.
    Event<float> beforeStep;
    // Steps taken by the latest physics(dt) call, and in total.
    int stepsLastFrame() const { return stepsLastFrame_; }
    uint64_t stepCount() const { return stepCount_; }

    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                 uint32_t layerMask, RaycastHit* hit, bool hitTriggers);
    std::vector<Collider*> overlapSphere(const Vector3& center, float radius, uint32_t layerMask);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Collider;
    friend class Rigidbody;

    // Colliders and bodies join the current world when made, and a new world takes over every
    // live one; they leave the world they are in when they go.
    void join(Collider& c);
    void join(Rigidbody& rb);
    void leave(Collider& c);
    void leave(Rigidbody& rb);
    void adoptAll();
    void colliderGone(Collider& c);
    void bodyGone(Rigidbody& rb);

    void syncMembers(bool refilter);
    void syncCollider(Collider& c, bool refilter);
    // False when a collider needs the full look of syncMembers.
    bool refreshColliders();
    void follow(physics_detail::ColliderProxy& p);
    void syncBody(physics_detail::BodyProxy& b, bool refilter);
    void writeTransforms(float alpha);
    void reportTriggers();

    std::unique_ptr<Impl> impl_;
    PhysicsWorld* previous_ = nullptr;
    SyncCounts syncCounts_;
    double accumulator_ = 0.0;
    int stepsLastFrame_ = 0;
    uint64_t stepCount_ = 0;
};

}  // namespace engine

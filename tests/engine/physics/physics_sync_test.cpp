/*
 * Checks that changes to the scene reach physics queries without being announced, and that a scene
 * which has not changed costs no sync work. A test changes a collider, a body or terrain data
 * through the ordinary engine objects, casts a ray straight down with rayDown and compares the
 * height or object it meets with the expected one. The counters from syncCounts show whether the
 * world had work to do, so a baseline is taken once the scene has been taken in and compared after
 * the queries. Objects within a test stand apart along x or z so that a ray does not meet a
 * neighbour.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/layer_mask.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/terrain_data.h"
#include "physics_test_support.h"

namespace engine::physics_test {
namespace {

using PhysicsSyncTest = PhysicsTest;

// The top of whatever a ray straight down at (x, z) meets first, or nothing.
struct Down {
    bool hit = false;
    float y = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
};

// The ray starts at y 50 and is 100 long, so it ends at y -50 and anything outside that span is
// missed. On a miss y stays 0 and the pointers stay null, so a height check against a value away
// from zero fails on a miss too. Triggers are skipped unless asked for.
Down rayDown(float x, float z, uint32_t mask = LayerMask::kEverything, bool triggers = false) {
    RaycastHit hit;
    Down d;
    d.hit = Physics::raycast({x, 50, z}, {0, -1, 0}, 100.0f, mask, &hit, triggers);
    if (d.hit) {
        d.y = hit.point.y;
        d.collider = hit.collider;
        d.rigidbody = hit.rigidbody;
    }
    return d;
}

// Compares each of the three counters, so work of one kind cannot hide behind another staying
// still.
bool sameCounts(const PhysicsWorld::SyncCounts& a, const PhysicsWorld::SyncCounts& b) {
    return a.membershipPasses == b.membershipPasses && a.colliderUpdates == b.colliderUpdates &&
           a.bodyUpdates == b.bodyUpdates;
}

TEST_F(PhysicsSyncTest, SteadyFramesAndQueriesTouchNothingButTheMovingBody) {
    for (int i = 0; i < 40; ++i) {
        // The posts stand 3 apart from x 0 to x 117 at z 20, so the rays below at x 0 and x 9 come
        // down on the first and the fourth.
        box("Post", {static_cast<float>(i) * 3.0f, 0, 20}, {1, 1, 1});
    }
    box("Ground", {0, -0.5f, 0}, {200, 1, 200});
    Rigidbody* rb = ball("Ball", {0, 30, 0});
    // Lets the world take in the new objects first, otherwise their first sync would count against
    // the steady frames.
    frames(2);
    const PhysicsWorld::SyncCounts before = physics.syncCounts();
    // The ball falls the whole time: the physics writes its Transform every frame, which is
    // no change the next sync has to take in.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        EXPECT_TRUE(rayDown(9.0f, 20.0f).hit);
        EXPECT_TRUE(rayDown(0.0f, 20.0f).hit);
    }
    // Proves that the ball was really moving while the counters stood still; a sleeping or frozen
    // body would make the comparison below mean little.
    EXPECT_LT(rb->transform().position().y, 29.5f);
    EXPECT_TRUE(sameCounts(before, physics.syncCounts()))
        << "membership passes " << before.membershipPasses << " -> "
        << physics.syncCounts().membershipPasses << ", collider updates " << before.colliderUpdates
        << " -> " << physics.syncCounts().colliderUpdates << ", body updates " << before.bodyUpdates
        << " -> " << physics.syncCounts().bodyUpdates;
}

// Each change shows in the very next query, without a frame in between.
TEST_F(PhysicsSyncTest, EveryKindOfChangeReachesTheNextQuery) {
    // One row of the table: change is applied to a fresh box whose top is at 0.5, and check looks
    // at the ray cast straight after it.
    struct Case {
        const char* name;
        std::function<void(BoxCollider&)> change;
        std::function<void(const Down&)> check;
        // Whether the change needs the full look at which colliders take part.
        bool membership;
    };
    auto missed = [](const Down& d) { EXPECT_FALSE(d.hit); };
    const Case cases[] = {
        {"moved",
         [](BoxCollider& b) {
             // The holder sits at y 0, so the box centre goes to 2 and its top to 2 + 0.5 = 2.5.
             // This is the one row that must not cause a membership pass.
             b.transform().setLocalPosition({0, 2, 0});
         },
         [](const Down& d) { EXPECT_NEAR(d.y, 2.5f, 1e-3f); }, false},
        {"scaled",
         [](BoxCollider& b) {
             // Scale multiplies the collider's size: a height of 1 times 4 gives a half height of
             // 2, so the top is at 2.0.
             b.transform().setLocalScale({1, 4, 1});
         },
         [](const Down& d) { EXPECT_NEAR(d.y, 2.0f, 1e-3f); }, true},
        {"resized",
         [](BoxCollider& b) {
             // A plain field is written here, with no setter that could report it, so the sync has
             // to notice the new value itself. Half of 3 puts the top at 1.5.
             b.size = {2, 3, 2};
         },
         [](const Down& d) { EXPECT_NEAR(d.y, 1.5f, 1e-3f); }, true},
        {"made a trigger", [](BoxCollider& b) { b.isTrigger = true; }, missed, true},
        {"disabled", [](BoxCollider& b) { b.setEnabled(false); }, missed, true},
        {"parent deactivated",
         [](BoxCollider& b) { b.transform().parent()->gameObject().setActive(false); }, missed,
         true},
        {"moved to an unwanted layer", [](BoxCollider& b) { b.gameObject().setLayer(7); }, missed,
         true},
        {"destroyed", [](BoxCollider& b) { destroyImmediate(&b); }, missed, true},
        {"put under a body",
         [](BoxCollider& b) {
             // The carrier is placed at the box's own position before the box is hung under it, so
             // the same ray still meets the box and what differs is the body it reports.
             GameObject* carrier = GameObject::create("Carrier");
             carrier->transform().setPosition(b.transform().position());
             Rigidbody* rb = carrier->addComponent<Rigidbody>();
             rb->useGravity = false;
             b.transform().setParent(&carrier->transform());
         },
         [](const Down& d) {
             // ASSERT_TRUE leaves just this lambda, so the loop still goes on to the membership
             // check.
             ASSERT_TRUE(d.hit);
             EXPECT_NE(d.rigidbody, nullptr);
         },
         true},
    };
    // Every layer but 7, so the row that moves its box to layer 7 turns a hit into a miss.
    const uint32_t wanted = ~LayerMask::maskOf(7);
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes of earlier rows stay in the scene. They are 2 wide, so a spacing of 10 keeps them
        // out of this row's ray.
        x += 10.0f;
        GameObject* holder = GameObject::create("Holder");
        holder->transform().setPosition({x, 0, 0});
        auto* b = GameObject::create("Box", &holder->transform())->addComponent<BoxCollider>();
        b->size = {2, 1, 2};
        frames(1);
        ASSERT_NEAR(rayDown(x, 0, wanted).y, 0.5f, 1e-3f);
        // Read after the query above, which has already paid for adding this row's box. Any rise
        // from here on comes from the change.
        const uint64_t passes = physics.syncCounts().membershipPasses;
        c.change(*b);
        const Down d = rayDown(x, 0, wanted);
        c.check(d);
        // Compares two booleans, so it fails both when a needed pass is left out and when a plain
        // move causes one.
        EXPECT_EQ(physics.syncCounts().membershipPasses > passes, c.membership);
    }
}

// Takes three colliders out in three ways, by component, by parent object and by the body's own
// object, then brings them back. No frame runs in between, so the queries alone must pick up both
// directions.
TEST_F(PhysicsSyncTest, CollidersComeBackWhenEnabledOrActivatedAgain) {
    BoxCollider* b = box("Box", {0, 0, 0}, {2, 1, 2});
    GameObject* parent = GameObject::create("Parent");
    BoxCollider* child = box("Child", {5, 0, 0}, {2, 1, 2});
    child->transform().setParent(&parent->transform());
    Rigidbody* body = ball("Body", {10, 0, 0});
    body->isKinematic = true;
    ASSERT_TRUE(rayDown(0, 0).hit);
    ASSERT_TRUE(rayDown(5, 0).hit);
    ASSERT_TRUE(rayDown(10, 0).hit);

    b->setEnabled(false);
    parent->setActive(false);
    body->gameObject().setActive(false);
    EXPECT_FALSE(rayDown(0, 0).hit);
    EXPECT_FALSE(rayDown(5, 0).hit);
    EXPECT_FALSE(rayDown(10, 0).hit);

    b->setEnabled(true);
    parent->setActive(true);
    body->gameObject().setActive(true);
    EXPECT_EQ(rayDown(0, 0).collider, b);
    EXPECT_EQ(rayDown(5, 0).collider, child);
    // The ball's radius is 0.5 and its centre is at y 0, so its top is at 0.5.
    const Down d = rayDown(10, 0);
    EXPECT_EQ(d.rigidbody, body);
    EXPECT_NEAR(d.y, 0.5f, 1e-3f);
}

TEST_F(PhysicsSyncTest, ATerrainGivenItsDataLaterOrNewHeightsIsRebuilt) {
    auto* tc = GameObject::create("Terrain")->addComponent<TerrainCollider>();
    // A terrain collider without data has no surface to hit, and querying it must still work.
    EXPECT_FALSE(rayDown(8, 8).hit);
    auto data = std::make_shared<TerrainData>();
    // 17 samples over 16 units put one sample on each whole unit, so (8, 8) is the middle sample.
    data->setHeightmapResolution(17);
    data->setSize({16, 10, 16});
    // Heights are fractions of the terrain's vertical size: 0.2 of 10 is 2.0, and the later 0.6
    // gives 6.0.
    std::vector<float> heights(17 * 17, 0.2f);
    data->setHeights(0, 0, 17, 17, heights.data());
    tc->terrainData = data;
    EXPECT_NEAR(rayDown(8, 8).y, 2.0f, 1e-3f);
    std::fill(heights.begin(), heights.end(), 0.6f);
    // The collider keeps the same data pointer here, so comparing pointers would miss this change;
    // the new contents have to be noticed.
    data->setHeights(0, 0, 17, 17, heights.data());
    EXPECT_NEAR(rayDown(8, 8).y, 6.0f, 1e-3f);
}

// A newer world takes every live collider and body over, and gives them back when it goes.
TEST_F(PhysicsSyncTest, ANewerWorldTakesCollidersOverAndHandsThemBack) {
    BoxCollider* older = box("Older", {0, 0, 0}, {2, 1, 2});
    Rigidbody* rb = ball("Ball", {5, 3, 0});
    // This query makes the outer world take the box in, so there is something for the inner world
    // to take over.
    EXPECT_TRUE(rayDown(0, 0).hit);
    BoxCollider* newer = nullptr;
    {
        PhysicsWorld inner;
        EXPECT_EQ(PhysicsWorld::current(), &inner);
        EXPECT_EQ(rayDown(0, 0).collider, older);
        newer = box("Newer", {20, 0, 0}, {2, 1, 2});
        EXPECT_EQ(rayDown(20, 0).collider, newer);
        // The inner world was not added to the engine, so it has to be synced and stepped by hand.
        inner.syncScene();
        inner.step();
        EXPECT_LT(rb->position().y, 3.0f);
        // The world this collider left must not hold on to it.
        destroyImmediate(&box("Brief", {30, 0, 0}, {1, 1, 1})->gameObject());
    }
    EXPECT_EQ(PhysicsWorld::current(), &physics);
    EXPECT_EQ(rayDown(0, 0).collider, older);
    EXPECT_EQ(rayDown(20, 0).collider, newer);
    EXPECT_FALSE(rayDown(30, 0).hit);
    // The ball has nothing beneath it at x 5, so if the outer world drives it again it must fall
    // further in the next ten frames.
    const float y = rb->transform().position().y;
    frames(10);
    EXPECT_LT(rb->transform().position().y, y);
}

}  // namespace
}  // namespace engine::physics_test

/*
 * Checks the transform hierarchy with hand-computed poses: path lookup, composition of position,
 * rotation and scale, Euler angles, parenting and change flags. Most tests walk a table of cases,
 * build a few objects for each, and compare world values within a tolerance. The expected numbers
 * rest on forward being +z, up +y and right +x, and on a yaw of 90 turning +z to +x and +x to -z.
 * Tests that build objects inside the loop destroy them before the next case, since names such as
 * "Parent" or "P" are used again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using TransformTest = CoreTest;

// True when both rotations turn the three axes the same way.
::testing::AssertionResult sameRotation(const Quaternion& a, const Quaternion& b,
                                        float tolerance = 1e-4f) {
    // The turned axes are compared and not the four numbers of each quaternion, because q and -q
    // are the same rotation and would look different.
    for (const Vector3 axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
        if (auto r = near(a * axis, b * axis, tolerance); !r) {
            return r << " for axis (" << axis.x << ", " << axis.y << ", " << axis.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TransformTest, PathsFindDescendantsAndGameObjectFindSkipsInactiveOnes) {
    GameObject* r = GameObject::create("R");
    GameObject* a = GameObject::create("a", &r->transform());
    GameObject* b = GameObject::create("b", &a->transform());
    GameObject* c = GameObject::create("c", &b->transform());
    GameObject* hidden = GameObject::create("hidden", &a->transform());
    GameObject* d = GameObject::create("d", &hidden->transform());
    // A second "b", directly under "R", shows that a path is followed step by step: "b" from the
    // root must give this one and not the deeper "a/b".
    GameObject* topB = GameObject::create("b", &r->transform());
    hidden->setActive(false);

    struct Case {
        const char* path;
        GameObject* fromRoot;  // R's transform().find(path)
    };
    // A relative search starts below "R" and also finds inactive objects, so "a/hidden/d" succeeds
    // here although the same object is skipped in the next table.
    const Case relative[] = {
        {"a", a},          {"a/b", b},       {"a/b/c", c},         {"b", topB},
        {"a/hidden/d", d}, {"a/x", nullptr}, {"a/b/c/z", nullptr}, {"x/b", nullptr},
    };
    for (const Case& k : relative) {
        SCOPED_TRACE(k.path);
        Transform* found = r->transform().find(k.path);
        EXPECT_EQ(found != nullptr ? &found->gameObject() : nullptr, k.fromRoot);
    }

    // A leading slash fixes the path to a root object, so "/a" finds nothing while a bare "c" is
    // found at any depth. "d" is itself switched on, but its inactive parent is enough to hide it.
    const Case absolute[] = {
        {"/R", r},      {"/R/a/b/c", c},   {"/R/b", topB},
        {"c", c},       {"R", r},          {"/R/a/hidden/d", nullptr},
        {"d", nullptr}, {"/R/x", nullptr}, {"/a", nullptr},
    };
    for (const Case& k : absolute) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(GameObject::find(k.path), k.fromRoot);
    }
    EXPECT_EQ(eng.world().findIncludingInactive("/R/a/hidden/d"), d);

    // "c" lies below "a", so this parent would close a loop. The call must log one error and leave
    // the old parent in place.
    a->transform().setParent(&c->transform());
    EXPECT_EQ(engineErrors("under its own descendant"), 1u);
    EXPECT_EQ(a->transform().parent(), &r->transform());
}

TEST_F(TransformTest, WorldPoseComposesParentPositionRotationAndScale) {
    struct Case {
        const char* name;
        Vector3 parentPos, parentEuler, parentScale;
        Vector3 childPos, childEuler;
        Vector3 worldPos, worldForward, lossyScale;
    };
    // In the first case the child at (1, 0, 0) is scaled to (2, 0, 0), yawed to (0, 0, -2) and
    // moved by (1, 2, 3), which gives (1, 2, 1). In the last, (0, 1, 0) is stretched to (0, 3, 0)
    // and raised by 5 to (0, 8, 0), and two yaws of 90 make forward (0, 0, -1).
    const Case cases[] = {
        {"yawed, scaled parent",
         {1, 2, 3},
         {0, 90, 0},
         {2, 2, 2},
         {1, 0, 0},
         {0, 0, 0},
         {1, 2, 1},
         {1, 0, 0},
         {2, 2, 2}},
        {"pitched parent",
         {0, 0, 0},
         {90, 0, 0},
         {1, 1, 1},
         {0, 0, 1},
         {0, 0, 0},
         {0, -1, 0},
         {0, -1, 0},
         {1, 1, 1}},
        {"yaws add up, non-uniform scale",
         {0, 5, 0},
         {0, 90, 0},
         {1, 3, 1},
         {0, 1, 0},
         {0, 90, 0},
         {0, 8, 0},
         {0, 0, -1},
         {1, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::create("Parent");
        GameObject* child = GameObject::create("Child", &parent->transform());
        Transform& p = parent->transform();
        Transform& t = child->transform();
        p.setLocalPosition(c.parentPos);
        p.setLocalEulerAngles(c.parentEuler);
        p.setLocalScale(c.parentScale);
        t.setLocalPosition(c.childPos);
        t.setLocalEulerAngles(c.childEuler);

        EXPECT_TRUE(near(t.position(), c.worldPos));
        EXPECT_TRUE(near(t.forward(), c.worldForward));
        EXPECT_TRUE(near(t.lossyScale(), c.lossyScale));
        // Going back through the parent must undo the scale, the rotation and the move, and so
        // return the local position.
        EXPECT_TRUE(near(p.inverseTransformPoint(t.position()), c.childPos));

        const Vector3 goal{-2, 7, 0.5f};
        t.setPosition(goal);
        EXPECT_TRUE(near(t.position(), goal));
        // Setting a world position must have stored a matching local one, so sending that through
        // the parent leads to the goal again.
        EXPECT_TRUE(near(p.transformPoint(t.localPosition()), goal));
        const Quaternion q = quatFromEuler({10, 20, 30});
        t.setRotation(q);
        EXPECT_TRUE(sameRotation(t.rotation(), q));
        destroyImmediate(parent);
    }

    GameObject* grand = GameObject::create("Grand");
    grand->transform().setLocalScale({2, 2, 2});
    GameObject* mid = GameObject::create("Mid", &grand->transform());
    mid->transform().setLocalPosition({1, 0, 0});
    GameObject* leaf = GameObject::create("Leaf", &mid->transform());
    leaf->transform().setLocalPosition({0, 1, 0});
    // Offsets add up before the scale of the top object applies: (0, 1, 0) plus (1, 0, 0) is (1,
    // 1, 0), and doubling gives (2, 2, 0).
    EXPECT_TRUE(near(leaf->transform().position(), {2, 2, 0}));
    EXPECT_TRUE(near(leaf->transform().lossyScale(), {2, 2, 2}));
}

TEST_F(TransformTest, EulerAnglesTurnAboutZThenXThenY) {
    struct Case {
        Vector3 euler;
        Vector3 forward, up, right;
    };
    // The rows with two angles fix the order. For (90, 90, 0), up goes from (0, 1, 0) to (0, 0, 1)
    // by the pitch and then to (1, 0, 0) by the yaw. With the yaw first, up would end at (0, 0, 1)
    // instead.
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{90, 0, 90}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    Transform& t = GameObject::create("T")->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        t.setLocalEulerAngles(c.euler);
        EXPECT_TRUE(near(t.forward(), c.forward));
        EXPECT_TRUE(near(t.up(), c.up));
        EXPECT_TRUE(near(t.right(), c.right));
    }

    // rotate() turns about the object's own axes: yaw 90 then a local pitch of 90.
    t.setLocalEulerAngles({0, 90, 0});
    t.rotate(90, 0, 0);
    // After the yaw, forward is (1, 0, 0). A pitch about the world x axis would leave it there, so
    // pointing down proves that the object's own axis was used.
    EXPECT_TRUE(near(t.forward(), {0, -1, 0}));
    EXPECT_TRUE(near(t.up(), {1, 0, 0}));
}

struct RoundTrip {
    Vector3 euler;
    bool canonical;  // eulerAngles gives these same numbers back, not just the same rotation
};

// Sets world angles, reads them back and checks range, rotation and, for canonical cases, the
// numbers themselves. It is shared by the ordinary and the near-vertical tests.
void expectRoundTrips(Transform& t, const RoundTrip& c) {
    SCOPED_TRACE(::testing::Message() << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
    t.setEulerAngles(c.euler);
    const Vector3 back = t.eulerAngles();
    for (int i = 0; i < 3; ++i) {
        // Angles come back in the range from 0 up to but not including 360, so an input of -30 has
        // to return as 330.
        EXPECT_GE(back[i], 0.0f);
        EXPECT_LT(back[i], 360.0f);
    }
    EXPECT_TRUE(sameRotation(quatFromEuler(back), quatFromEuler(c.euler), 2e-4f))
        << "angles came back as (" << back.x << ", " << back.y << ", " << back.z << ")";
    if (c.canonical) {
        for (int i = 0; i < 3; ++i) {
            // The remainder folds the difference into -180 to 180, so that whole turns do not
            // count: 330 against -30 differs by 360 and gives 0, and 359.9999 against 0 gives a
            // tiny value.
            const float diff = std::remainder(back[i] - c.euler[i], 360.0f);
            EXPECT_NEAR(diff, 0.0f, 1e-3f) << "angle " << i;
        }
    }
}

TEST_F(TransformTest, EulerAnglesRoundTripThroughTheRotation) {
    // The false rows have more than one set of angles for the same rotation. A pitch of 120 equals
    // (60, 180, 180), and at a pitch of 90 or 270 yaw and roll turn about the same line, so only
    // their combination can be recovered.
    const RoundTrip cases[] = {
        {{0, 0, 0}, true},      {{30, 45, 60}, true},   {{330, 10, 20}, true},
        {{10, 200, 350}, true}, {{60, 300, 120}, true}, {{-30, -45, -60}, true},
        {{1, 359, 0.5f}, true}, {{85, 20, 30}, true},   {{120, 0, 0}, false},
        {{90, 30, 0}, false},   {{270, 45, 10}, false}, {{90, 0, 60}, false},
    };
    Transform& t = GameObject::create("T")->transform();
    for (const RoundTrip& c : cases) {
        expectRoundTrips(t, c);
    }
}

TEST_F(TransformTest, EulerAnglesRoundTripCloseToStraightUpOrDown) {
    // These pitches are 0.8, 0.5 and 0.6 degrees away from vertical. Yaw and roll are still
    // distinct there, so the exact numbers must return and the special handling of straight up or
    // down must not start this early.
    const RoundTrip cases[] = {
        {{89.2f, 0, 45}, true},
        {{89.5f, 20, 30}, true},
        {{270.6f, 10, 30}, true},
    };
    Transform& t = GameObject::create("T")->transform();
    for (const RoundTrip& c : cases) {
        expectRoundTrips(t, c);
    }
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalPose) {
    struct Case {
        const char* name;
        bool worldPositionStays;
        Vector3 worldPos, worldForward, lossyScale, localPos;
    };
    // When the world pose stays, the offset from the parent is (-3, 1, 1). Undoing the yaw gives
    // (-1, 1, -3), and halving it gives the local (-0.5, 0.5, -1.5). When the local pose stays,
    // (1, 1, 1) doubles to (2, 2, 2), turns to (2, 2, -2) and moves to (6, 2, -2).
    const Case cases[] = {
        {"world pose stays", true, {1, 1, 1}, {0, 0, 1}, {1, 1, 1}, {-0.5f, 0.5f, -1.5f}},
        {"local pose stays", false, {6, 2, -2}, {1, 0, 0}, {2, 2, 2}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& parent = GameObject::create("Parent")->transform();
        parent.setLocalPosition({4, 0, 0});
        parent.setLocalEulerAngles({0, 90, 0});
        parent.setLocalScale({2, 2, 2});
        Transform& t = GameObject::create("Child")->transform();
        t.setLocalPosition({1, 1, 1});

        t.setParent(&parent, c.worldPositionStays);
        EXPECT_EQ(t.parent(), &parent);
        EXPECT_EQ(parent.child(0), &t);
        EXPECT_TRUE(near(t.position(), c.worldPos));
        EXPECT_TRUE(near(t.forward(), c.worldForward));
        EXPECT_TRUE(near(t.lossyScale(), c.lossyScale));
        EXPECT_TRUE(near(t.localPosition(), c.localPos));

        // With no second argument, detaching keeps the world pose, so the world values from before
        // must still hold.
        t.setParent(nullptr);
        EXPECT_EQ(parent.childCount(), 0u);
        EXPECT_TRUE(near(t.position(), c.worldPos));
        EXPECT_TRUE(near(t.forward(), c.worldForward));
        EXPECT_TRUE(near(t.lossyScale(), c.lossyScale));
        // The child was detached above, so both objects are roots and each is destroyed on its
        // own.
        destroyImmediate(&parent.gameObject());
        destroyImmediate(&t.gameObject());
    }
}

TEST_F(TransformTest, ParentChangesMarkDescendantsChangedAndMoveThem) {
    struct Case {
        const char* name;
        // Takes both transforms so that the reparent case fits the same table as the cases that
        // change the parent alone.
        std::function<void(Transform& parent, Transform& other)> change;
        Vector3 childWorld;
    };
    const Case cases[] = {
        {"move",
         [](Transform& p, Transform&) {
             p.setLocalPosition({0, 1, 0});
         },
         {1, 1, 0}},
        {"rotate",
         [](Transform& p, Transform&) {
             p.setLocalEulerAngles({0, 90, 0});
         },
         {0, 0, -1}},
        {"scale",
         [](Transform& p, Transform&) {
             p.setLocalScale({3, 3, 3});
         },
         {3, 0, 0}},
        {"reparent", [](Transform& p, Transform& other) { p.setParent(&other, false); }, {1, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& parent = GameObject::create("P")->transform();
        Transform& child = GameObject::create("C", &parent)->transform();
        Transform& grandchild = GameObject::create("G", &child)->transform();
        Transform& other = GameObject::create("Q")->transform();
        other.setLocalPosition({0, 0, 5});
        child.setLocalPosition({1, 0, 0});
        // The world position is read before the change on purpose: if the transform keeps the
        // computed result, the later check would expose a stale one.
        EXPECT_TRUE(near(grandchild.position(), {1, 0, 0}));
        // Building the objects and placing them may already have set the flags, so they are
        // cleared to leave only the effect of the change.
        for (Transform* t : {&parent, &child, &grandchild, &other}) {
            t->setHasChanged(false);
        }

        c.change(parent, other);
        EXPECT_TRUE(child.hasChanged());
        EXPECT_TRUE(grandchild.hasChanged());
        // Being given a new child does not count as a change of the parent itself, so "Q" stays
        // unmarked in the reparent case too.
        EXPECT_FALSE(other.hasChanged());
        EXPECT_TRUE(near(child.position(), c.childWorld));
        // The grandchild has no local offset, so it shares the child's position and shows that the
        // change reaches two levels down.
        EXPECT_TRUE(near(grandchild.position(), c.childWorld));
        destroyImmediate(&other.gameObject());
        // In the reparent case "P" sits under "Q" and may be gone along with it, so it is looked
        // up by name and the old reference is not used.
        if (GameObject* p = GameObject::find("P")) {
            destroyImmediate(p);
        }
    }
}

}  // namespace
}  // namespace engine::core_test

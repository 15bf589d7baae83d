/*
 * Checks when a destroy takes effect and what goes with it: a deferred one marks its target and
 * completes by the end of the frame, an immediate one acts within the call. The tests hold Refs,
 * which turn null when their target is gone, so they can be read after raw pointers have gone
 * stale. The last two tests cover the Transform, which cannot be removed apart from its object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using DestroyTest = CoreTest;

// Object X (with a Probe) has a child Y (with a Probe); each case destroys one target.
TEST_F(DestroyTest, RefsGoNullWhenTheDestroyTakesEffect) {
    enum class Target { Object, Component, ChildComponent };
    struct Case {
        const char* name;
        Target target;
        bool immediate;
        // Which of X, X's probe, Y, Y's probe are gone afterwards.
        bool goneX, goneProbeX, goneY, goneProbeY;
    };
    const Case cases[] = {
        {"destroy an object: its children go too", Target::Object, false, true, true, true, true},
        {"destroyImmediate an object", Target::Object, true, true, true, true, true},
        {"destroy a component only", Target::Component, false, false, true, false, false},
        {"destroyImmediate a component", Target::Component, true, false, true, false, false},
        {"destroy a child's component", Target::ChildComponent, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* px = spawn("X");
        Probe* py = spawn("Y", &px->transform());
        // px and py may be stale after the destroy, so the later checks go through these Refs.
        Ref<GameObject> x(&px->gameObject());
        Ref<Probe> probeX(px);
        Ref<GameObject> y(&py->gameObject());
        Ref<Probe> probeY(py);
        // The three choices have different pointer types, so they are cast to their common base,
        // Object. The destroy calls then have to find out the real kind of the target themselves.
        Object* target = c.target == Target::Object      ? static_cast<Object*>(x.get())
                         : c.target == Target::Component ? static_cast<Object*>(px)
                                                         : static_cast<Object*>(py);
        if (c.immediate) {
            destroyImmediate(target);
        } else {
            destroy(target);
            EXPECT_TRUE(target->destroyRequested());
            EXPECT_TRUE(x && probeX && y && probeY) << "a deferred destroy freed something early";
            // One frame is enough to complete a deferred destroy. The immediate branch runs none,
            // so its Refs must be null already.
            frames(1);
        }
        EXPECT_EQ(!x, c.goneX);
        EXPECT_EQ(!probeX, c.goneProbeX);
        EXPECT_EQ(!y, c.goneY);
        EXPECT_EQ(!probeY, c.goneProbeY);
        // X survives when just a component was destroyed. Its own lookup must then agree with the
        // Refs, and it is removed so that the next case starts without an old X.
        if (x) {
            EXPECT_EQ(x->getComponent<Probe>() != nullptr, !c.goneProbeX);
            EXPECT_EQ(x->transform().childCount(), c.goneY ? 0u : 1u);
            destroyImmediate(x.get());
        }
    }
}

TEST_F(DestroyTest, DestroyedObjectStaysUntilTheEndOfTheFrame) {
    Probe* killer = spawn("Killer");
    Probe* victim = spawn("Victim");
    Ref<GameObject> victimRef(&victim->gameObject());
    // The request is made in update, so lateUpdate of the same frame can look at the victim before
    // the frame ends.
    killer->whenUpdated = [](Probe& self) {
        self.whenUpdated = nullptr;
        destroy(GameObject::find("Victim"));
    };
    bool seenInLateUpdate = false;
    killer->whenLateUpdated = [&](Probe&) {
        // The Ref and the lookup by name must both still find it: an object marked for destruction
        // stays visible until then.
        seenInLateUpdate = victimRef && GameObject::find("Victim");
    };
    frames(1);
    EXPECT_TRUE(seenInLateUpdate);
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(GameObject::find("Victim"), nullptr);
    EXPECT_THAT(lifecycleTrace(), ::testing::Contains("Victim.onDestroy"));
}

TEST_F(DestroyTest, TransformCannotBeDestroyedOnItsOwn) {
    struct Case {
        const char* name;
        bool immediate;
    };
    for (const Case& c : {Case{"destroy", false}, Case{"destroyImmediate", true}}) {
        SCOPED_TRACE(c.name);
        Log::clearCapture();
        trace().clear();
        Probe* p = spawn("Holder");
        GameObject* child = GameObject::create("Kid", &p->transform());
        Ref<GameObject> holder(&p->gameObject());
        Ref<Transform> t(&p->transform());
        if (c.immediate) {
            destroyImmediate(t.get());
        } else {
            destroy(t.get());
            frames(1);
        }
        EXPECT_EQ(engineErrors("a Transform cannot be destroyed"), 1u);
        ASSERT_TRUE(holder && t);
        // The hierarchy must still work after the refusal: the child is attached, and because it
        // sits at its parent's origin, moving the parent to (1, 2, 3) puts it there too.
        EXPECT_EQ(p->transform().child(0), &child->transform());
        p->transform().setPosition({1, 2, 3});
        EXPECT_TRUE(near(child->transform().position(), {1, 2, 3}));
        // Teardown must not have begun: a refused destroy sends no onDisable to the object's
        // scripts.
        EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("Holder.onDisable")));
        destroyImmediate(holder.get());
    }
}

TEST_F(DestroyTest, TransformIsStillFoundAfterARefusedDestroy) {
    Probe* p = spawn("Holder");
    GameObject& go = p->gameObject();
    // A request mark left over from the first refusal could make the second attempt pass silently,
    // so both must log their own error.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Log::clearCapture();
        destroy(&go.transform());
        frames(1);
        EXPECT_EQ(engineErrors("a Transform cannot be destroyed"), 1u);
        EXPECT_FALSE(go.transform().destroyRequested());
        // The Transform must still be found as a component, not just through transform().
        EXPECT_EQ(go.getComponent<Transform>(), &go.transform());
    }
}

}  // namespace
}  // namespace engine::core_test

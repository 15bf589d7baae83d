/*
 * Schedules operations by name with a delay and checks the frame they run in, how they follow
 * scaled time, and what happens when the component is destroyed or the operation cannot be called.
 * The tests put a Probe in the world, step the engine by a frame length they choose, then read the
 * Probe's counter, the trace or the log. Due frames can therefore be worked out by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;

using DelayedCallTest = CoreTest;

TEST_F(DelayedCallTest, RunsOnceInTheFirstFrameAtOrAfterItsDueTime) {
    struct Case {
        const char* name;
        double dt;
        int scheduleAfterFrames;
        float delay;
        int64_t expectedFrame;
    };
    // With 0.1 s frames a delay of 0.25 s falls between frames 2 and 3 and runs in 3. 1.3 s at 60
    // frames a second is frame 78, which small errors in the summed time must not push to 79.
    // After five frames of 0.1 s, a delay of 0.5 s is due at 1.0 s, frame 10.
    const Case cases[] = {
        {"no delay: the next frame", 1.0 / 60, 0, 0.0f, 1},
        {"due between two frames", 0.1, 0, 0.25f, 3},
        {"due exactly on a frame despite rounding", 1.0 / 60, 0, 1.3f, 78},
        {"scheduled later in the run", 0.1, 5, 0.5f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frame numbers restart for each case, so expectedFrame does not depend on the cases
        // before it.
        Time::reset();
        Probe* p = spawn("P");
        frames(c.scheduleAfterFrames, c.dt);
        invoke(p, "Ping", c.delay);
        std::vector<int64_t> ranIn;
        // 120 frames go well past the latest due frame, 78, so a second run would show up as an
        // extra entry.
        for (int i = 0; i < 120; ++i) {
            const int before = p->pings;
            frames(1, c.dt);
            if (p->pings != before) {
                ranIn.push_back(Time::frameCount());
            }
        }
        EXPECT_THAT(ranIn, ElementsAre(c.expectedFrame));
        destroyImmediate(&p->gameObject());
    }
}

// The body resumes in a later frame and notes that frame's number, so the trace shows when the
// wait ended.
Routine waitThenNote(double seconds) {
    co_await waitSeconds(seconds);
    note("routine@" + std::to_string(Time::frameCount()));
}

TEST_F(DelayedCallTest, TimeScaleZeroHoldsCallsAndWaitsUntilItIsRestored) {
    Probe* p = spawn("P");
    invoke(p, "Ping", 0.5f);
    p->startRoutine(waitThenNote(0.5));
    // Scaled time stands at 0.2 after these two frames. The 20 paused ones add nothing to it,
    // though the frame count goes on to 22.
    frames(2, 0.1);
    Time::setTimeScale(0.0f);
    frames(20, 0.1);
    EXPECT_EQ(p->pings, 0);
    EXPECT_EQ(p->routineCount(), 1u);

    Time::setTimeScale(1.0f);
    int64_t callFrame = -1;
    for (int i = 0; i < 5; ++i) {
        frames(1, 0.1);
        if (p->pings == 1 && callFrame < 0) {
            callFrame = Time::frameCount();
        }
    }
    // Scaled time reaches 0.5 in frame 25: two frames before the pause, three after it.
    EXPECT_EQ(callFrame, 25);
    EXPECT_EQ(p->pings, 1);
    EXPECT_THAT(trace(), ::testing::Contains("routine@25"));
    EXPECT_EQ(p->routineCount(), 0u);
}

TEST_F(DelayedCallTest, SchedulingAgainAddsACallInsteadOfReplacingIt) {
    Probe* p = spawn("P");
    std::vector<int> pingsPerFrame;
    // Due at 0.1, 0.1 and 0.2 s, which gives two pings in frame 1 and one in frame 2. If a new
    // call replaced the old one, the counts would be 0, 1, 0, 0.
    invoke(p, "Ping", 0.1f);
    invoke(p, "Ping", 0.1f);
    invoke(p, "Ping", 0.2f);
    for (int i = 0; i < 4; ++i) {
        const int before = p->pings;
        frames(1, 0.1);
        pingsPerFrame.push_back(p->pings - before);
    }
    EXPECT_THAT(pingsPerFrame, ElementsAre(2, 1, 0, 0));
}

TEST_F(DelayedCallTest, CallOnADestroyedComponentNeverRuns) {
    struct Case {
        const char* name;
        std::function<void(Probe&)> kill;
    };
    const Case cases[] = {
        {"component destroyed", [](Probe& p) { destroy(&p); }},
        {"component destroyed at once", [](Probe& p) { destroyImmediate(&p); }},
        {"its object destroyed", [](Probe& p) { destroy(&p.gameObject()); }},
        {"its parent destroyed", [](Probe& p) { destroy(&p.transform().parent()->gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearCapture();
        GameObject* root = GameObject::create("Root");
        Probe* p = spawn("P", &root->transform());
        // 0.05 s is three frames at 1/60 s, so after one frame the call is still waiting when its
        // target goes.
        invoke(p, "Ping", 0.05f);
        frames(1);
        c.kill(*p);
        frames(10);
        EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("P.Ping")));
        // The call must also leave the queue, not just be skipped when it falls due.
        EXPECT_EQ(eng.world().pendingInvokeCount(), 0u);
        EXPECT_TRUE(Log::entries().empty());
        // The last case has already destroyed Root, so it is looked up by name; the root pointer
        // would be stale there.
        if (GameObject* r = GameObject::find("Root")) {
            destroyImmediate(r);
        }
        trace().clear();
    }
}

TEST_F(DelayedCallTest, AnOperationThatCannotBeCalledIsAnEngineError) {
    struct Case {
        const char* op;
        const char* reason;
    };
    const Case cases[] = {
        {"NoSuchOp", "has no operation NoSuchOp"},
        {"NeedsCount", "takes an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Log::clearCapture();
        Probe* p = spawn("P");
        invoke(p, c.op, 0.0f);
        frames(1);
        EXPECT_EQ(engineErrors(c.reason), 1u);
        EXPECT_EQ(engineErrors("Probe on \"P\""), 1u);
        frames(2);
        EXPECT_EQ(Log::entries().size(), 1u) << "the failed call must not be retried";
        destroyImmediate(&p->gameObject());
    }
}

}  // namespace
}  // namespace engine::core_test

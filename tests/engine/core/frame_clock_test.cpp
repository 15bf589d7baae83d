/*
 * Checks that a frame's length is limited to between zero and a quarter second before any clock
 * uses it. A system records the length it is handed, and a table of requested lengths and time
 * scales compares it with the scaled and unscaled clocks. The last test shows that delayed calls
 * and routine waits follow the same limited time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

// Records the frame length the engine hands to systems.
class FrameLengths : public FrameSystem {
public:
    void physics(double dt) override { seen.push_back(dt); }
    std::vector<double> seen;
};

class FrameClockTest : public CoreTest {
protected:
    FrameClockTest() { eng.addSystem(&system); }
    // The time scale is global and would slow or stop the frames of later tests; the system must
    // leave before it is destroyed, since eng outlives it.
    ~FrameClockTest() override {
        eng.removeSystem(&system);
        Time::setTimeScale(1.0f);
    }
    FrameLengths system;
};

TEST_F(FrameClockTest, EveryClockCountsTheSameClampedFrame) {
    struct Case {
        const char* name;
        double requested;
        float timeScale;
        double counted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit comes before the scale: one second at scale 0.5 becomes 0.25 and then 0.125, where
    // scaling first would give 0.5 and then 0.25.
    const Case cases[] = {
        {"a 60 Hz frame counts in full", 1.0 / 60.0, 1.0f, 1.0 / 60.0},
        {"a quarter second counts in full", 0.25, 1.0f, 0.25},
        {"a one-second stall counts a quarter", 1.0, 1.0f, 0.25},
        {"scaled time scales the clamped frame", 1.0, 0.5f, 0.25},
        {"a paused stall still counts unscaled", 3.0, 0.0f, 0.25},
        {"a clock that went backwards counts nothing", -0.5, 1.0f, 0.0},
        {"not a number counts nothing", nan, 1.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the totals of the previous case, so two frames add up to exactly twice one frame.
        Time::reset();
        system.seen.clear();
        Time::setTimeScale(c.timeScale);
        frames(2, c.requested);
        const double scaled = c.counted * c.timeScale;
        EXPECT_DOUBLE_EQ(Time::unscaledDeltaTimeAsDouble(), c.counted);
        EXPECT_DOUBLE_EQ(Time::deltaTimeAsDouble(), scaled);
        EXPECT_DOUBLE_EQ(Time::unscaledTimeAsDouble(), 2 * c.counted);
        EXPECT_DOUBLE_EQ(Time::timeAsDouble(), 2 * scaled);
        // Systems are handed the unscaled length: at time scale 0 physics still receives 0.25.
        EXPECT_EQ(system.seen, (std::vector<double>{c.counted, c.counted}));
    }
}

Routine waitFor(double seconds) {
    co_await waitSeconds(seconds);
}

// A half-second delay is due after two one-second stalls, as the clamped clock counts them,
// whether it was scheduled as a delayed call or a routine's wait.
TEST_F(FrameClockTest, DelayedCallsAndRoutinesWaitOnTheClampedClock) {
    Probe* p = spawn("P");
    invoke(p, "Ping", 0.5f);
    p->startRoutine(waitFor(0.5));
    // Counts as 0.25 seconds, so nothing is due yet; with the full second both waits would end
    // here.
    frames(1, 1.0);
    EXPECT_EQ(p->pings, 0);
    EXPECT_EQ(p->routineCount(), 1u);
    // The total is now exactly 0.5, and a wait is over when its time is reached, not just when it
    // is passed.
    frames(1, 1.0);
    EXPECT_EQ(p->pings, 1);
    EXPECT_EQ(p->routineCount(), 0u);
}

}  // namespace
}  // namespace engine::core_test

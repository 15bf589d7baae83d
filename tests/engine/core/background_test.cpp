// The app in the background: no frame runs, and the game picks up where it was on return.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/core/lifecycle.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;

// The frame number is read after the wait ends, so the entry tells in which frame the routine was
// resumed.
Routine noteAfter(double seconds) {
    co_await waitSeconds(seconds);
    note("routine@" + std::to_string(Time::frameCount()));
}

// Notes what the engine tells its systems.
class RecordingSystem : public FrameSystem {
public:
    void beginFrame() override { ++frames; }
    void enterBackground() override { note("system leaves"); }
    void enterForeground() override { note("system returns"); }
    int frames = 0;
};

class BackgroundTest : public CoreTest {
protected:
    BackgroundTest() { eng.addSystem(&system); }
    // The background state outlives a fixture, so a test that ended in the background would stop
    // the next one's frames. The system is taken out here because eng belongs to the base class
    // and outlives it.
    ~BackgroundTest() override {
        Lifecycle::enterForeground();
        eng.removeSystem(&system);
    }
    RecordingSystem system;
};

TEST_F(BackgroundTest, NoClockCallRoutineTaskOrSystemRunsUntilTheAppComesBack) {
    Probe* p = spawn("P");
    invoke(p, "Ping", 0.5f);
    p->startRoutine(noteAfter(0.5));
    // Ten frames are a sixth of a second, so both half-second waits are still pending when the app
    // leaves.
    frames(10);
    int posted = 0;
    // Posted after the last frame, so it is still queued when the app leaves.
    MainThread::post([&] { ++posted; });

    Lifecycle::enterBackground();
    const int updates = p->updates;
    frames(30 * 60);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_NEAR(Time::timeAsDouble(), 10 * kDt, 1e-9);
    EXPECT_NEAR(Time::unscaledTimeAsDouble(), 10 * kDt, 1e-9);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(system.frames, 10);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(p->pings, 0);

    Lifecycle::enterForeground();
    trace().clear();
    // Due half a second of game time after they were made, as if nothing had happened between.
    int pingedAt = -1;
    // Half a second is 30 frames and 10 have run, so 20 more are needed; the limit of 60 ends the
    // loop if the call is lost.
    for (int i = 0; i < 60 && pingedAt < 0; ++i) {
        frames(1);
        if (p->pings > 0) {
            pingedAt = static_cast<int>(Time::frameCount());
        }
    }
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(pingedAt, 30);
    // Both fall due in frame 30, and the delayed call runs ahead of the routine.
    EXPECT_THAT(lifecycleTrace(), ElementsAre("P.Ping", "routine@30"));
}

TEST_F(BackgroundTest, TheGameHearsFirstOnTheWayOutAndLastOnTheWayBackOnceEach) {
    Subscription leaves = Lifecycle::onBackground.subscribe([] {
        note(std::string("game leaves, background ") + (Lifecycle::inBackground() ? "on" : "off"));
    });
    Subscription returns = Lifecycle::onForeground.subscribe([] {
        note(std::string("game returns, background ") + (Lifecycle::inBackground() ? "on" : "off"));
    });
    // The app is already in the foreground, so this call must reach nobody, like the second call
    // of each pair below.
    Lifecycle::enterForeground();
    Lifecycle::enterBackground();
    Lifecycle::enterBackground();
    Lifecycle::enterForeground();
    Lifecycle::enterForeground();
    // The game's handlers run before the state changes on the way out and after it has changed
    // back on return, so both see the background off.
    EXPECT_THAT(trace(), ElementsAre("game leaves, background off", "system leaves",
                                     "system returns", "game returns, background off"));
    EXPECT_EQ(Log::count("[engine] entered background"), 1u);
    EXPECT_EQ(Log::count("[engine] entered foreground"), 1u);
}

}  // namespace
}  // namespace engine::core_test

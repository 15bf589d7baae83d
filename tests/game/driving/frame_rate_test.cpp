// Level 1 on the shipped driving scene at several frame rates: one clock for physics and the
// game, so the climb takes the same simulated time on a slow phone as on a fast one.
#include <cstdio>

#include "driving_scene_fixture.h"
#include "game/driving/game_play.h"

namespace {

constexpr double kArrivalLimitSeconds = 40.0;

class FrameRateTest : public DrivingScene {
protected:
    // Simulated seconds from the objective's OK to the goal, accelerate held, in frames of `dt`;
    // negative when the goal is not reached within the limit.
    double secondsToGoal(double dt) {
        engine::Log::clearCapture();
        if (!startLevel(1, 1) || !game::GamePlay::instance) {
            ADD_FAILURE() << "GamePlay3a did not load";
            return -1.0;
        }
        game::GamePlay::instance->okObjective();
        engine::Input::queueKey(engine::KeyCode::UpArrow, true);
        const double from = engine::Time::timeAsDouble();
        double seconds = -1.0;
        while (engine::Time::timeAsDouble() - from < kArrivalLimitSeconds) {
            eng->frame(dt);
            if (engine::Log::count("collided") > 0) {
                seconds = engine::Time::timeAsDouble() - from;
                break;
            }
        }
        engine::Input::queueKey(engine::KeyCode::UpArrow, false);
        frames(1);
        return seconds;
    }
};

TEST_F(FrameRateTest, LevelOneTakesTheSameSimulatedTimeAtAnyFrameRate) {
    const double reference = secondsToGoal(1.0 / 60.0);
    ASSERT_GT(reference, 0.0) << "level 1's goal not reached at 60 fps";
    const double rates[] = {30.0, 20.0, 10.0};
    for (double fps : rates) {
        const double seconds = secondsToGoal(1.0 / fps);
        std::printf("level 1 at %g fps: %.3f s (60 fps: %.3f s)\n", fps, seconds, reference);
        EXPECT_NEAR(seconds, reference, 0.02 * reference) << fps << " fps";
    }
}

}  // namespace

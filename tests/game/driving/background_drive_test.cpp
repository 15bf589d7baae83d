// The driving level sent to the background mid-climb: nothing moves while it is away, and it
// comes back in its pause menu.
#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "game/driving/game_play.h"
#include "game/driving/run_timer.h"

namespace {

// Drives level 1 with accelerate held, takes a snapshot of the clocks and the vehicle, and takes
// another after thirty seconds of frames in the background. The two must match, so GamePlay has to
// exist before either is taken. The second test goes away before the objective is confirmed, where
// no pause menu may appear. A snapshot keeps its zero defaults for a missing timer or vehicle.
struct Moment {
    double runSeconds = 0.0;
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    int64_t frame = 0;
    engine::Vector3 carAt{0.0f};
};

Moment now() {
    Moment m;
    game::GamePlay* play = game::GamePlay::instance.get();
    if (auto* timer = play->getComponent<game::RunTimer>()) {
        m.runSeconds = timer->seconds();
    }
    if (engine::GameObject* car = play->shownCar()) {
        m.carAt = car->transform().position();
    }
    m.gameTime = engine::Time::timeAsDouble();
    m.unscaledTime = engine::Time::unscaledTimeAsDouble();
    m.frame = engine::Time::frameCount();
    return m;
}

// The clocks are compared exactly because a single stray frame would change them; the position
// alone has a tolerance, 0.001 units.
void expectSame(const Moment& a, const Moment& b) {
    EXPECT_EQ(a.runSeconds, b.runSeconds);
    EXPECT_EQ(a.gameTime, b.gameTime);
    EXPECT_EQ(a.unscaledTime, b.unscaledTime);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_LT(glm::distance(a.carAt, b.carAt), 1e-3f);
}

using BackgroundDrive = DrivingScene;

TEST_F(BackgroundDrive, ThirtySecondsAwayAdvanceNothingAndTheLevelComesBackPaused) {
    ASSERT_TRUE(startLevel(1, 1));
    ASSERT_TRUE(game::GamePlay::instance);
    game::GamePlay::instance->okObjective();
    engine::Input::queueKey(engine::KeyCode::UpArrow, true);
    frames(120);
    const Moment before = now();
    ASSERT_GT(before.runSeconds, 1.5) << "the run was to be timed";

    engine::Lifecycle::enterBackground();
    // 1800 calls at 1/60 s stand for the thirty seconds; the engine is still asked for frames, and
    // they have to leave the clocks alone.
    frames(30 * 60);
    expectSame(before, now());

    engine::Lifecycle::enterForeground();
    frames(2);
    EXPECT_TRUE(game::GamePlay::instance->PauseMenu->activeInHierarchy());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    const Moment back = now();
    // The frame count and unscaled time are left out here, since two frames have been run since
    // the return.
    EXPECT_EQ(back.runSeconds, before.runSeconds);
    EXPECT_LT(glm::distance(back.carAt, before.carAt), 1e-3f);

    game::GamePlay::instance->resumeFunction();
    frames(30);
    EXPECT_GT(now().runSeconds, before.runSeconds) << "the run goes on after resume";
    engine::Input::queueKey(engine::KeyCode::UpArrow, false);
}

TEST_F(BackgroundDrive, TheObjectivePanelComesBackAsItWasNotPaused) {
    ASSERT_TRUE(startLevel(1, 1));
    engine::Lifecycle::enterBackground();
    engine::Lifecycle::enterForeground();
    frames(2);
    EXPECT_FALSE(game::GamePlay::instance->PauseMenu->activeInHierarchy());
    EXPECT_TRUE(game::GamePlay::instance->PlayNow->activeInHierarchy());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

}  // namespace

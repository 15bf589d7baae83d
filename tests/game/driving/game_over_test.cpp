// The end of a failed run on the shipped driving scene: the game-over panel alone, RESTART
// retrying at once, MENU the way out past the interstitial, and REWIND putting the vehicle back.
#include <cstring>
#include <string>
#include <vector>

#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "game/driving/fail_watch.h"
#include "game/driving/game_play.h"
#include "game/driving/run_rewind.h"
#include "platform/ads/ads_sdks.h"

namespace {

// Fails runs by turning the vehicle on its roof, then leaves the failed state by restart, menu or
// rewind. Buttons are pressed through small scripts run by the fixture's play, which returns an
// empty string when the script ran to its end, so that is the expected value. Direct checks of the
// vehicle, the fail flag and the notes follow. Waiting for a roll needs a log with no earlier roll
// text, because the search covers the whole capture.
constexpr const char* kRolled = "Vehicle upside down";

engine::GameObject* at(const char* path) {
    return engine::World::current().findIncludingInactive(path);
}

engine::GameObject* shownCar() {
    return game::GamePlay::instance ? game::GamePlay::instance->shownCar() : nullptr;
}

game::FailWatch& failWatch() {
    return *at("/GamePlay")->getComponent<game::FailWatch>();
}

// For "/Canvas/GameOver" the text read is at "/Canvas/GameOver/Card/RewindNote"; the pause menu
// has the same layout below it.
std::string note(const char* panel) {
    return at((std::string(panel) + "/Card/RewindNote").c_str())
        ->getComponent<engine::Text>()
        ->text;
}

class GameOverTest : public DrivingScene {
protected:
    void SetUp() override {
        DrivingScene::SetUp();
        platform::resetAdSdks();
    }
    void TearDown() override {
        engine::Input::queueKey(engine::KeyCode::UpArrow, false);
        DrivingScene::TearDown();
    }

    // The level driven from its objective's OK.
    void drive(int level) {
        ASSERT_TRUE(startLevel(level, 1));
        game::GamePlay::instance->okObjective();
    }
    // Lifts the shown vehicle and drops it on its roof.
    static void rollOver() {
        engine::GameObject* car = shownCar();
        ASSERT_NE(car, nullptr);
        auto* body = car->getComponent<engine::Rigidbody>();
        // The half turn is multiplied on the right, so it is about the vehicle's own z axis, which
        // keeps its direction. The 1.5 units of lift give it room to land.
        body->setPositionAndRotation(
            car->transform().position() + engine::Vector3(0.0f, 1.5f, 0.0f),
            car->transform().rotation() *
                engine::quatFromEuler(engine::Vector3(0.0f, 0.0f, 180.0f)));
        // Speed from the drive is cleared so the vehicle drops where it was turned instead of
        // flying on.
        body->setVelocity(engine::Vector3(0.0f));
        body->setAngularVelocity(engine::Vector3(0.0f));
    }
    void failByRolling() {
        rollOver();
        // Up to 300 frames, 5 s, for the fail rule to report; -1 on a timeout fails the check.
        ASSERT_GE(framesUntilLog(kRolled, 5 * 60), 0);
        frames(1);
    }
    void hold(engine::KeyCode key, bool down) { engine::Input::queueKey(key, down); }
};

TEST_F(GameOverTest, AFailShowsOnlyThePanelAndRestartRetriesTheLevelAtOnce) {
    drive(16);
    failByRolling();
    // Two loads of GamePlay3a are right: startLevel made the first, restart the second. The waits
    // of 4 s are there to show that no trip to the splash starts, either behind the panel or after
    // the retry.
    EXPECT_EQ(play(R"(wait 4
expect active /Canvas/GameOver true
expect text /Canvas/GameOver/Card/Subtitle "Vehicle upside down"
expect log "interstitial slopester-interstitial-gameover loaded" 1
expect log "mobile-ads: show interstitial" 0
expect log "[engine] scene loaded: Splash" 0
click op:GamePlay.restart
wait 1.5
expect scene GamePlay3a
expect log "[engine] scene loaded: GamePlay3a" 2
expect active /Canvas/GameOver false
expect active /Canvas/PlayNow true
expect int Level 16
wait 4
expect log "[engine] scene loaded: Splash" 0
expect log "mobile-ads: show interstitial" 0
)"),
              "");
}

TEST_F(GameOverTest, MenuShowsTheInterstitialOverNothingPressableThenLeavesForTheSplash) {
    drive(16);
    failByRolling();
    // The scene is checked on both sides of the exit: still the driving level after the 2.5 s
    // wait, and the splash one second later, so leaving takes between about 2.5 and 3.5 s from the
    // click.
    EXPECT_EQ(play(R"(wait 1
click op:GameOverSimulation.Gameover
frames 2
expect active /Canvas/GameOver false
expect active /Canvas/Loading true
expect active "/Ad Full Screen" true
expect log "mobile-ads: show interstitial" 1
wait 2.5
expect scene GamePlay3a
wait 1
expect scene Splash
)"),
              "");
}

TEST_F(GameOverTest, RewindAfterARollPutsTheVehicleBackUprightAndTheRunGoesOn) {
    drive(1);
    hold(engine::KeyCode::UpArrow, true);
    std::vector<engine::Vector3> path;
    // One position per frame, 360 in all, so an index in the list is also a time before the roll:
    // 60 entries are one second.
    for (int i = 0; i < 6 * 60; ++i) {
        frames(1);
        path.push_back(shownCar()->transform().position());
    }
    hold(engine::KeyCode::UpArrow, false);
    const double clock = engine::Time::timeAsDouble();
    failByRolling();
    ASSERT_TRUE(failWatch().failed);

    EXPECT_EQ(play(R"(click op:RunRewind.Rewind
frames 2
expect active /Canvas/GameOver false
expect active /Canvas/Controls true
expect log "Rewound" 1
)"),
              "");
    // A reference, so later reads give the current pose; the restored position is copied out
    // before driving on.
    const engine::Transform& car = shownCar()->transform();
    EXPECT_GT(car.up().y, 0.9f);
    EXPECT_FALSE(failWatch().failed);
    // Back on the road where it drove just before the roll, not at the start of the level.
    float nearest = 1e9f;
    size_t when = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const float d = glm::distance(path[i], car.position());
        if (d < nearest) {
            nearest = d;
            when = i;
        }
    }
    EXPECT_LT(nearest, 0.5f);
    // With 360 entries the nearest has to be index 331 or later, at most 28 frames before the last
    // one at 359, about 0.47 s.
    EXPECT_GT(when, path.size() - 30) << "more than half a second before the roll";
    EXPECT_GT(engine::Time::timeAsDouble(), clock + 3.0) << "the game's clock runs on";
    // The driving camera is already behind the vehicle, not sweeping over from the roof.
    const engine::Vector3 camera = at("/VehicleCam/FollowRig/DriveCamera")->transform().position();
    EXPECT_LT(glm::distance(camera, car.position()), 15.0f);

    const engine::Vector3 restored = car.position();
    hold(engine::KeyCode::UpArrow, true);
    frames(2 * 60);
    EXPECT_GT(glm::distance(car.position(), restored), 5.0f);
    EXPECT_EQ(engine::Log::count(kRolled), 1u);
}

TEST_F(GameOverTest, WithNothingUprightToGoBackToRewindSaysSoOnThePanel) {
    drive(1);
    rollOver();  // before the first state is kept
    ASSERT_GE(framesUntilLog(kRolled, 5 * 60), 0);
    frames(1);
    EXPECT_EQ(play(R"(click op:RunRewind.Rewind
frames 2
expect active /Canvas/GameOver true
expect log "Nothing to rewind to" 1
)"),
              "");
    EXPECT_EQ(note("/Canvas/GameOver"), "Nothing to rewind to");
    EXPECT_TRUE(failWatch().failed);
    EXPECT_LT(shownCar()->transform().up().y, 0.0f);
}

// From the pause menu: too early says so and stays paused; later it resumes a few seconds back.
struct PausedRewind {
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Returns the final pose, so two calls can be compared. Accelerate is still held on return.
class PausedRewindTest : public GameOverTest {
protected:
    PausedRewind run() {
        PausedRewind out;
        drive(1);
        game::GamePlay& play = *game::GamePlay::instance;
        hold(engine::KeyCode::UpArrow, true);
        frames(60);
        play.pauseFunction();
        // The explicit this is needed because the local play hides the fixture's method of the
        // same name.
        EXPECT_EQ(this->play("click op:RunRewind.Rewind\nframes 2\n"), "");
        EXPECT_EQ(note("/Canvas/PauseMenu"), "Nothing to rewind to");
        EXPECT_TRUE(at("/Canvas/PauseMenu")->activeInHierarchy());
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        play.resumeFunction();
        frames(1);
        EXPECT_EQ(note("/Canvas/PauseMenu"), "") << "the note goes with its panel";

        frames(4 * 60);
        const engine::Vector3 before = shownCar()->transform().position();
        play.pauseFunction();
        EXPECT_EQ(this->play("click op:RunRewind.Rewind\nframes 1\n"), "");
        EXPECT_FALSE(at("/Canvas/PauseMenu")->activeInHierarchy());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_EQ(engine::Log::count("Rewound 2.00 s"), 1u);
        EXPECT_GT(glm::distance(shownCar()->transform().position(), before), 5.0f);

        // Steering for 1.5 s with accelerate still held gives any difference in the restored state
        // time to show in the pose.
        hold(engine::KeyCode::LeftArrow, true);
        frames(90);
        hold(engine::KeyCode::LeftArrow, false);
        out.position = shownCar()->transform().position();
        out.rotation = shownCar()->transform().rotation();
        return out;
    }
};

TEST_F(PausedRewindTest, TheSameInputsAfterTheSameRewindGiveTheSameRun) {
    const PausedRewind first = run();
    // The count of "Rewound 2.00 s" has to be 1 within each run, and accelerate, left down by the
    // first, is released and given a frame before the second.
    engine::Log::clearCapture();
    hold(engine::KeyCode::UpArrow, false);
    frames(1);
    const PausedRewind second = run();
    EXPECT_EQ(std::memcmp(&first.position, &second.position, sizeof first.position), 0);
    EXPECT_EQ(std::memcmp(&first.rotation, &second.rotation, sizeof first.rotation), 0);
}

}  // namespace

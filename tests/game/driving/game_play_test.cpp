/*
 * Checks the driving level's controller from start-up until it hands over to another scene: what
 * it shows, how its buttons act, what it stores and how it behaves with nothing wired up. A test
 * picks a level and vehicle with `open`, which stops at the intro, or with `drive`, which goes on
 * to the driving itself. It then calls the controller directly or through a script of HUD clicks,
 * and reads the outcome from active scene objects, stored settings and the captured log. Log
 * counts add up until the capture is cleared, so the expected numbers depend on where a test
 * clears it.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/math/math.h"
#include "engine/ui/slider.h"
#include "tests/game/fixtures/driving_level_fixture.h"

namespace {

// Compares each component on its own, so a failure names the axis that is off.
void expectNear(const engine::Vector3& got, const engine::Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The same orientation, whichever sign the quaternions carry.
void expectSameRotation(const engine::Quaternion& got, const engine::Quaternion& want) {
    // A quaternion and its negation describe one rotation, so the dot product of two unit
    // quaternions is 1 or -1 when they agree. Taking the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5f);
}

class GamePlayLevel : public DrivingLevel {
protected:
    // Numbers (1-based) of the children of `path` that are active.
    static std::vector<int> shown(const std::string& path) {
        // Collects every active child rather than the first, so comparing the result with a
        // one-element list also proves that no second level or car was left on. It reads each
        // child's own flag, so the state of the parents plays no part.
        std::vector<int> out;
        const engine::Transform& t = at(path)->transform();
        for (size_t i = 0; i < t.childCount(); ++i) {
            if (t.child(i)->gameObject().activeSelf()) {
                out.push_back(static_cast<int>(i) + 1);
            }
        }
        return out;
    }
    // Counts log lines since the capture was last cleared. Tests that clear it before `drive`
    // therefore need a baseline, while those that clear it afterwards can use the count as it is.
    static size_t clicks() { return engine::Log::count("[engine] sound: click on GamePlay"); }
    static engine::AudioSource& sound() {
        return *at("/GamePlay")->getComponent<engine::AudioSource>();
    }
};

// Walks through levels with and without a spawn point. The earning label is 100 times the level,
// so level 11 reads $1100.
TEST_F(GamePlayLevel, SetUpShowsTheChosenLevelAndVehicleWithTheIntroCamera) {
    struct Case {
        int level;
        int vehicle;
        bool placed;
        // True where the level has a spawn point that the vehicle is moved to; false where vehicle
        // and intro camera stay where the scene put them.
        const char* earning;
    };
    const Case cases[] = {
        {1, 3, true, "$100"},
        {10, 7, true, "$1000"},
        {11, 1, false, "$1100"},
        {12, 1, false, "$1200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        open(c.level, c.vehicle);
        EXPECT_EQ(&gamePlay(), at("/GamePlay")->getComponent<game::GamePlay>());
        EXPECT_EQ(gamePlay().levelPrefs, c.level);
        EXPECT_EQ(gamePlay().vehiclePref, c.vehicle);
        // A single-element list means that exactly this level is active among its siblings; the
        // same holds for the cars below.
        EXPECT_EQ(shown("/Levels"), std::vector<int>{c.level});
        EXPECT_EQ(shown("/Cars"), std::vector<int>{c.vehicle});
        EXPECT_EQ(text("/Canvas/Hud/LevelBadge/LevelNoText"), "Level " + std::to_string(c.level));
        EXPECT_EQ(text("/Canvas/Hud/EarningBadge/earningText"), c.earning);
        EXPECT_EQ(gamePlay().cameraPosition, 1);
        // Before the objective is confirmed the intro camera and the PlayNow panel are up, while
        // the driving controls and camera are still off.
        EXPECT_FALSE(active("/Canvas/Controls"));
        EXPECT_TRUE(active("/StartingCam"));
        EXPECT_TRUE(active("/Canvas/PlayNow"));
        EXPECT_FALSE(drivingCameraOn());
        EXPECT_EQ(engine::Application::targetFrameRate(), 300);
        EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
        EXPECT_EQ(engine::Settings::getInt("controls"), 1);

        const engine::Transform& vehicle = car(c.vehicle)->transform();
        const engine::Transform& intro = at("/StartingCam")->transform();
        // The intro camera keeps the rotation it has in the scene.
        expectSameRotation(intro.rotation(), engine::quatFromEuler({12.0f, 25.0f, 0.0f}));
        if (c.placed) {
            const engine::Transform& spawn =
                at("/SpawnPoints/Spawn" + std::to_string(c.level))->transform();
            expectNear(vehicle.position(), spawn.position());
            expectSameRotation(vehicle.rotation(), spawn.rotation());
            // The offset is small, but its x part is about 42 times the tolerance of `expectNear`,
            // so a camera put exactly on the spawn point would fail here.
            expectNear(intro.position(),
                       spawn.position() + engine::Vector3{-0.00423f, 0.0f, -0.0472f});
        } else {
            // Each car has its own x in the scene, 100 plus its number, so vehicle 1 must still
            // stand at x = 101. A car that was moved, or the wrong car, shows up here.
            expectNear(vehicle.position(), {100.0f + static_cast<float>(c.vehicle), 2.0f, 50.0f});
            expectSameRotation(vehicle.rotation(), engine::quatFromEuler({0.0f, 30.0f, 0.0f}));
            expectNear(intro.position(), {3.0f, 4.0f, -8.0f});
        }
    }
}

// Presses the real buttons through the script player, so the test fails if a button is no longer
// bound to its method, even when the method itself works. It starts from `open` because confirming
// the objective is the script's first step.
TEST_F(GamePlayLevel, TheHudAndPanelsReachTheController) {
    open(2, 1);
    // The order matters: the intro must be closed before the camera and pause steps, and Next
    // comes last because it begins leaving the level. Starting from level 2, Next stores level 3.
    const Run run = play(
        "click op:GamePlay.okObjective\n"
        "expect active /Canvas/PlayNow false\n"
        "expect active /StartingCam false\n"
        "expect active /Canvas/Controls true\n"
        "click op:GamePlay.switchCameraFunction\n"
        "expect field GamePlay.cameraPosition 2\n"
        "expect active /Cars/Car1/Views/AltView true\n"
        "click op:GamePlay.pauseFunction\n"
        "expect active /Canvas/PauseMenu true\n"
        "click op:GamePlay.resumeFunction\n"
        "expect active /Canvas/PauseMenu false\n"
        "call GamePlay.LevelComplete\n"
        "expect active /Canvas/GameComplete true\n"
        "click op:GamePlay.Next\n"
        "expect active /Canvas/Loading true\n"
        "expect int Level 3\n");
    // The script's own message is printed on failure, since the status alone doesn't tell which
    // step went wrong.
    EXPECT_EQ(run.status, app::ScriptPlayer::Status::Finished) << run.message;
    EXPECT_TRUE(drivingCameraOn());
    // The objective's OK and Resume are silent; the camera button and Pause click.
    EXPECT_EQ(clicks(), 2u);
}

// `switchCameraFunction` plays the click, changes the view and flips the state between 1 and 2.
// `ChangeCamera` shows the alternative view silently and leaves the state alone, so a press after
// it still acts as the first press: the view stays shown and the state goes from 1 to 2.
TEST_F(GamePlayLevel, TheCameraButtonTogglesTheAlternativeView) {
    enum Step { Press, Change };
    struct Case {
        const char* name;
        int startState;
        std::vector<Step> steps;
        bool viewShown;
        int state;
    };
    const Case cases[] = {
        {"one press", 1, {Press}, true, 2},
        {"two presses", 1, {Press, Press}, false, 1},
        {"ChangeCamera then a press", 1, {Change, Press}, true, 2},
        {"ChangeCamera alone", 1, {Change}, true, 1},
        {"an unknown state", 5, {Press}, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive(1, 4);
        // Cleared after `drive`, so that the click count covers just the steps below.
        engine::Log::clearCapture();
        // Written directly so that a state the button itself never produces, such as 5, can be
        // tried. A press then still clicks but changes neither view nor state.
        gamePlay().cameraPosition = c.startState;
        size_t presses = 0;
        for (Step s : c.steps) {
            if (s == Press) {
                gamePlay().switchCameraFunction();
                ++presses;
            } else {
                gamePlay().ChangeCamera();
            }
        }
        EXPECT_EQ(at("/Cars/Car4/Views/AltView")->activeSelf(), c.viewShown);
        EXPECT_EQ(gamePlay().cameraPosition, c.state);
        EXPECT_EQ(clicks(), presses);
    }
}

// Restarting from the pause menu is the delicate case: time stands still at that moment, and the
// reloaded level must not inherit the zero time scale.
TEST_F(GamePlayLevel, PauseHoldsTimeAndRestartRunsTheNewLevelAtFullSpeed) {
    drive(3, 2);
    gamePlay().pauseFunction();
    EXPECT_TRUE(active("/Canvas/PauseMenu"));
    EXPECT_FALSE(sound().enabled());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    gamePlay().resumeFunction();
    EXPECT_FALSE(active("/Canvas/PauseMenu"));
    EXPECT_TRUE(sound().enabled());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);

    gamePlay().pauseFunction();
    // Kept as a plain number because the controller it came from is gone after the reload.
    const int oldId = gamePlay().instanceId();
    auto* bar = at("/Canvas/Loading/ProgressBar")->getComponent<engine::Slider>();
    gamePlay().restart();
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(active("/Canvas/Loading"));
    float barShown = 0.0f;
    // `drive` logged the first load of this scene, so the second one is the restart. The count is
    // checked before the bar is read, because the bar belongs to the old scene and must not be
    // touched once the new one is in. Sixty frames bound the wait.
    for (int i = 0; i < 60 && engine::Log::count("[engine] scene loaded: GamePlay3a") < 2; ++i) {
        barShown = std::max(barShown, bar->value());
        frames(1);
    }
    ASSERT_EQ(engine::Log::count("[engine] scene loaded: GamePlay3a"), 2u);
    // The highest value seen is enough to show that the bar moved while loading.
    EXPECT_GT(barShown, 0.0f);
    frames(1);
    EXPECT_NE(gamePlay().instanceId(), oldId);
    EXPECT_EQ(gamePlay().levelPrefs, 3);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(active("/Canvas/PauseMenu"));
    EXPECT_FALSE(active("/Canvas/Loading"));
    EXPECT_EQ(engine::Settings::getInt("Level"), 3);
}

// Menu clicks and returns to Splash with the level unchanged. Next is silent: from 15 it stores 16
// and reloads the driving scene, while from 16 there is no further level, so it goes to Splash
// without the loading panel.
TEST_F(GamePlayLevel, MenuAndNextLeaveForTheirScenes) {
    enum class Op { Menu, Next };
    struct Case {
        const char* name;
        int level;
        Op op;
        const char* scene;
        int levelAfter;
        bool loadingShown;
        size_t clicks;
    };
    const Case cases[] = {
        {"Menu", 5, Op::Menu, "Splash", 5, true, 1},
        {"Next from 15", 15, Op::Next, "GamePlay3a", 16, true, 0},
        {"Next from 16", 16, Op::Next, "Splash", 16, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before `drive` puts that scene load into the count, which the expected number
        // of loads below relies on.
        engine::Log::clearCapture();
        drive(c.level, 1);
        const size_t clicksBefore = clicks();
        c.op == Op::Menu ? gamePlay().Menu() : gamePlay().Next();
        EXPECT_EQ(clicks() - clicksBefore, c.clicks);
        EXPECT_EQ(active("/Canvas/Loading"), c.loadingShown);
        EXPECT_EQ(engine::Settings::getInt("Level"), c.levelAfter);
        // The driving scene was already loaded once by `drive`, so leaving for it again makes two
        // loads; Splash is reached for the first time.
        const size_t loads = std::string(c.scene) == "GamePlay3a" ? 2 : 1;
        ASSERT_TRUE(runUntilLoaded(c.scene, loads));
        EXPECT_EQ(engine::SceneManager::activeScene().name(), c.scene);
        if (std::string(c.scene) == "GamePlay3a") {
            frames(1);
            EXPECT_EQ(gamePlay().levelPrefs, 16);
            EXPECT_EQ(shown("/Levels"), std::vector<int>{16});
        }
    }
}

// A win pays 100 times the level and adds one to the win count. The next level opens when the
// level won equals the highest unlocked: 4 of 4 gives 5 and 50 + 400 = 450 cash, while 3 of 5
// leaves 5 and still pays 300.
TEST_F(GamePlayLevel, LevelCompletePaysAndUnlocksOnlyFromTheHighestLevel) {
    struct Case {
        int level;
        int unlocked;
        int cash;
        int wins;
        int unlockedAfter;
        int cashAfter;
    };
    const Case cases[] = {
        {4, 4, 50, 0, 5, 450},
        {3, 5, 0, 2, 5, 300},
        {16, 16, 1000, 7, 17, 2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // All three values are set again for each case, since the win before has changed them.
        engine::Settings::setInt("UnlockedLevel", c.unlocked);
        engine::Settings::setInt("TotalEarning", c.cash);
        engine::Settings::setInt("wincount", c.wins);
        drive(c.level, 1);
        gamePlay().LevelComplete();
        EXPECT_TRUE(active("/Canvas/GameComplete"));
        EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), c.unlockedAfter);
        EXPECT_EQ(engine::Settings::getInt("TotalEarning"), c.cashAfter);
        EXPECT_EQ(engine::Settings::getInt("wincount"), c.wins + 1);
        // Winning leaves the chosen level alone; moving on is the work of Next.
        EXPECT_EQ(engine::Settings::getInt("Level"), c.level);
    }
}

// A controller whose scene left every reference unset stops each operation with a warning
// naming what is missing, and changes nothing it should not.
TEST_F(GamePlayLevel, MissingReferencesStopTheOperationWithAWarning) {
    // Vehicle 2 is the number that the two camera warnings below must name.
    engine::Settings::setInt("Level", 3);
    engine::Settings::setInt("Vehicle", 2);
    auto* play = engine::GameObject::create("Bare")->addComponent<game::GamePlay>();
    frames(1);
    EXPECT_EQ(logged(engine::LogLevel::Warning, "GamePlay: controls is not set"), 1u);
    EXPECT_EQ(play->cameraPosition, 1);

    struct Case {
        void (game::GamePlay::*op)();
        const char* warning;
    };
    const Case cases[] = {
        {&game::GamePlay::okObjective, "GamePlay: PlayNow is not set"},
        {&game::GamePlay::pauseFunction, "GamePlay: PauseMenu is not set"},
        {&game::GamePlay::resumeFunction, "GamePlay: PauseMenu is not set"},
        {&game::GamePlay::restart, "GamePlay: Loading is not set"},
        {&game::GamePlay::Menu, "GamePlay: Loading is not set"},
        {&game::GamePlay::Next, "GamePlay: Loading is not set"},
        {&game::GamePlay::switchCameraFunction, "GamePlay: Cars has no entry for vehicle 2"},
        {&game::GamePlay::ChangeCamera, "GamePlay: Cars has no entry for vehicle 2"},
        {&game::GamePlay::GameFailed, "GamePlay: GameOver is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Several operations share one warning text, so each needs an empty log for its count of
        // one to mean anything.
        engine::Log::clearCapture();
        (play->*c.op)();
        // Gives work spread over later frames, such as a scene load, the chance to show itself.
        frames(2);
        EXPECT_EQ(logged(engine::LogLevel::Warning, c.warning), 1u);
    }
    // A pause without its menu would freeze the game with nothing to resume from.
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // Still 3, so Next gave up before storing level 4.
    EXPECT_EQ(engine::Settings::getInt("Level"), 3);
    EXPECT_EQ(play->cameraPosition, 1);
    EXPECT_EQ(play->routineCount(), 0u);
    EXPECT_EQ(engine::Log::count("[engine] scene loaded"), 0u);
}

}  // namespace

/*
 * Checks how a drive ends: by reaching the goal, by failing, or by sinking or rolling over. The
 * tests place vehicle 3 by hand and step frames, so the physics reports contacts and the timers
 * run as they do in play. Reaching the goal hides the controls at once, but the win is paid after
 * a delay of game time. Waits are given in frames at 60 per second, and most of them bracket a
 * delay by checking just before and just after it. Settings and the captured log supply the
 * results.
 */
#include <string>

#include "engine/math/math.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/rigidbody.h"
#include "game/driving/fail_watch.h"
#include "game/driving/game_over_simulation.h"
#include "game/driving/game_play_manager.h"
#include "game/driving/player_triger.h"
#include "tests/game/fixtures/driving_level_fixture.h"

namespace {

// The two triggers lie 10 m apart along z, and `kClear` is outside both, so a car can be put in
// one without touching the other.
const engine::Vector3 kBush{0.0f, 1.0f, 10.0f};
const engine::Vector3 kGoal{0.0f, 1.0f, 20.0f};
const engine::Vector3 kClear{0.0f, 1.0f, 40.0f};

// Level 1 holds an untagged trigger ("Bush") and the goal ("Goal", tagged "park"); vehicle 3's
// root carries a kinematic body, a box collider and the goal trigger component.
class LevelGoal : public DrivingLevel {
protected:
    // With level 1 as the highest unlocked, a win there must open level 2, which `expectCompleted`
    // looks for.
    void SetUp() override {
        DrivingLevel::SetUp();
        engine::Settings::setInt("UnlockedLevel", 1);
    }

    // Sets the position at once, with no travel between; contacts are noticed when frames run
    // afterwards.
    static void moveCar(const engine::Vector3& to) { car(3)->transform().setPosition(to); }
    // Drives vehicle 3 into the goal of level 1 and lets the physics report it.
    void reachGoal() {
        // Loads the level afresh, then leaves two frames for the contact. The log must hold no
        // earlier "collided" line, because exactly one is expected.
        drive(1, 3);
        moveCar(kGoal);
        frames(2);
        ASSERT_EQ(logged(engine::LogLevel::Info, "collided"), 1u);
    }
    // The state between touching the goal and the delayed reward: nothing paid, counted or
    // unlocked. It expects a store that started without earnings or wins.
    void expectNotYetCompleted() {
        EXPECT_EQ(logged(engine::LogLevel::Info, "Level Completed"), 0u);
        EXPECT_FALSE(active("/Canvas/GameComplete"));
        EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 0);
        EXPECT_EQ(engine::Settings::getInt("wincount"), 0);
        EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), 1);
    }
    // The figures are those of one win on level 1: 100 cash, one win and level 2 unlocked. A
    // second payment would show as 200.
    void expectCompleted() {
        EXPECT_EQ(logged(engine::LogLevel::Info, "Level Completed"), 1u);
        EXPECT_TRUE(active("/Canvas/GameComplete"));
        EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 100);
        EXPECT_EQ(engine::Settings::getInt("wincount"), 1);
        EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), 2);
    }
    static game::GameOverSimulation& gameOver() {
        return *at("/GamePlay")->getComponent<game::GameOverSimulation>();
    }
};

TEST_F(LevelGoal, OnlyTheParkGoalCountsAndOnlyOnce) {
    drive(1, 3);
    moveCar(kBush);
    frames(3);
    EXPECT_EQ(logged(engine::LogLevel::Info, "collided"), 0u);
    EXPECT_TRUE(active("/Canvas/Controls"));
    EXPECT_TRUE(active("/Levels/Level1/Bush"));

    moveCar(kGoal);
    frames(2);
    EXPECT_EQ(logged(engine::LogLevel::Info, "collided"), 1u);
    EXPECT_EQ(engine::Log::count("[engine] sound: applause on Car3"), 1u);
    EXPECT_FALSE(active("/Canvas/Controls"));
    EXPECT_TRUE(active("/VehicleCam/FinishView"));
    // Fetched once and kept, since the goal is switched off but not destroyed and is needed again
    // below.
    engine::GameObject* goal = at("/Levels/Level1/Goal");
    EXPECT_EQ(goal->tag(), "Untagged");
    EXPECT_FALSE(goal->activeSelf());
    expectNotYetCompleted();

    // Leaving and coming back finds no goal; a goal whose tag was changed counts for nothing.
    moveCar(kClear);
    // The car has to leave before it can enter again, as the contact is reported on entry.
    frames(3);
    // Switched back on so that the removed tag alone keeps it from counting.
    goal->setActive(true);
    moveCar(kGoal);
    frames(3);
    EXPECT_EQ(logged(engine::LogLevel::Info, "collided"), 1u);
}

// The two checks close in on the delay from both sides: 200 frames must be too few and 212 enough.
// The long wait afterwards shows that the reward doesn't repeat.
TEST_F(LevelGoal, TheRewardComesThreeAndAHalfSecondsAfterTheGoal) {
    reachGoal();
    frames(200);  // 3.33 s
    expectNotYetCompleted();
    frames(12);  // 3.53 s
    expectCompleted();
    frames(300);
    EXPECT_EQ(logged(engine::LogLevel::Info, "Level Completed"), 1u);
    EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 100);
}

TEST_F(LevelGoal, PauseHoldsTheCelebration) {
    reachGoal();
    frames(60);
    gamePlay().pauseFunction();
    // Ten seconds of real frames, well past the delay, so a timer that ignored the pause would
    // have paid by now.
    frames(600);
    expectNotYetCompleted();
    gamePlay().resumeFunction();
    // 60 frames before the pause and 140 after it make the same 200 as in the test without a
    // pause.
    frames(140);  // 3.33 s of game time since the goal
    expectNotYetCompleted();
    frames(12);
    expectCompleted();
}

TEST_F(LevelGoal, FailShowsGameOverAndLeavesTheStoreAlone) {
    engine::Settings::setInt("TotalEarning", 70);
    drive(4, 3);
    car(3)->getComponent<game::PlayerTriger>()->Fail();
    frames(1);
    EXPECT_TRUE(active("/Canvas/GameOver"));
    EXPECT_FALSE(active("/Canvas/GameComplete"));
    EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 70);
    EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), 1);
    EXPECT_EQ(engine::Settings::getInt("Level"), 4);
    // Asks for the key itself, because reading a missing count as 0 wouldn't show whether
    // something had been written.
    EXPECT_FALSE(engine::Settings::hasKey("wincount"));
}

// Builds a goal and a vehicle by hand, with no driving level controller around. The contact is
// still logged, but the goal keeps its tag and stays active, and no delayed reward is scheduled.
TEST_F(LevelGoal, WithoutAControllerTheGoalIsNotUsedUp) {
    auto* goal = engine::GameObject::create("Goal");
    goal->setTag("park");
    auto* box = goal->addComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {4.0f, 4.0f, 4.0f};
    auto* vehicle = engine::GameObject::create("Vehicle");
    // Starts well outside the 4 m box, so that moving to the origin later counts as an entry.
    vehicle->transform().setPosition({0.0f, 0.0f, 10.0f});
    vehicle->addComponent<engine::Rigidbody>()->isKinematic = true;
    vehicle->addComponent<engine::BoxCollider>();
    auto* trigger = vehicle->addComponent<game::PlayerTriger>();
    trigger->WinClap = vehicle->addComponent<engine::AudioSource>();
    frames(2);
    vehicle->transform().setPosition({0.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(logged(engine::LogLevel::Info, "collided"), 1u);
    EXPECT_EQ(goal->tag(), "park");
    EXPECT_TRUE(goal->activeSelf());
    EXPECT_EQ(engine::World::current().pendingInvokeCount(), 0u);
    // Called directly because nothing was scheduled to call it. It logs its line and then warns,
    // which together with the warning from the contact makes two.
    trigger->Complete();
    EXPECT_EQ(logged(engine::LogLevel::Info, "Level Completed"), 1u);
    EXPECT_EQ(logged(engine::LogLevel::Warning,
                     "PlayerTriger: no driving level controller (GamePlay.instance)"),
              2u);
}

// The first call sets `isclicked` and the second finds it set, so the listeners run once and one
// reload is started.
TEST_F(LevelGoal, GameoverTwiceRaisesOnceAndReloadsBuildPositionOneAfterThreeSeconds) {
    drive(2, 3);
    int raised = 0;
    gameOver().OnGameover += [&raised] { ++raised; };
    gameOver().Gameover();
    gameOver().Gameover();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(gameOver().isclicked);
    // The scene's listener shows the loading panel.
    EXPECT_TRUE(active("/Canvas/Loading"));
    frames(175);  // 2.92 s
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "GamePlay3a");
    ASSERT_TRUE(runUntilLoaded("Splash", 1, 10));
    // Another second of frames would reveal a reload left over from the second call.
    frames(60);
    EXPECT_EQ(engine::Log::count("[engine] scene loaded: Splash"), 1u);
}

TEST_F(LevelGoal, GamePlayManagerRestartLoadsGameplay) {
    drive(1, 1);
    engine::GameObject::create("Manager")->addComponent<game::GamePlayManager>()->Restart();
    EXPECT_TRUE(runUntilLoaded("Gameplay", 1));
}

// Sinking or lying on the roof ends a drive once; the intro and the celebration are left alone.
class FailWatchLevel : public LevelGoal {
protected:
    static void flip(bool upsideDown) {
        car(3)->transform().setRotation(
            engine::quatFromEuler({0.0f, 0.0f, upsideDown ? 180.0f : 0.0f}));
    }
    static game::FailWatch& watch() { return *at("/GamePlay")->getComponent<game::FailWatch>(); }
    // Adds up both reasons, so a run that fails for one and then the other counts as two.
    static size_t failures() {
        return logged(engine::LogLevel::Info, "Vehicle fell into the water") +
               logged(engine::LogLevel::Info, "Vehicle upside down");
    }
    // The first check ties the failure to the expected reason; the total rules out the other
    // reason on top of it.
    void expectFailedOnce(const char* why) {
        EXPECT_EQ(logged(engine::LogLevel::Info, why), 1u);
        EXPECT_EQ(failures(), 1u);
        EXPECT_TRUE(watch().failed);
        // Only the panel: leaving, past the interstitial, is the player's choice there.
        EXPECT_FALSE(gameOver().isclicked);
        EXPECT_TRUE(active("/Canvas/GameOver"));
    }
};

// Water fails the run on the next frame, while lying on the roof has to last three seconds: 175
// frames stay quiet and 10 more bring the failure. Both places are 10 m to the side, away from the
// goal and the bush.
TEST_F(FailWatchLevel, WaterAndAThreeSecondRollFailTheRunOnce) {
    struct Case {
        const char* why;
        engine::Vector3 position;
        bool upsideDown;
        int quietFrames;
        int framesToFail;
    };
    const Case cases[] = {
        {"Vehicle fell into the water", {10.0f, -5.5f, 0.0f}, false, 0, 1},
        {"Vehicle upside down", {10.0f, 1.0f, 0.0f}, true, 175, 10},  // 2.92 s, then 3.08 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        engine::Log::clearCapture();
        drive(1, 3);
        moveCar(c.position);
        flip(c.upsideDown);
        frames(c.quietFrames);
        EXPECT_EQ(failures(), 0u);
        frames(c.framesToFail);
        expectFailedOnce(c.why);
        // The car still lies in the same bad spot, so a watch that didn't stop after the first
        // failure would report again.
        frames(60);
        EXPECT_EQ(failures(), 1u);
    }
}

// Two seconds on the roof, one frame upright, then 170 frames on the roof: without the reset that
// would be 290 frames and a failure. The paused frames add nothing, and 15 more after resuming
// make 185, just over three seconds.
TEST_F(FailWatchLevel, RightingTheVehicleOrPausingHoldsTheCount) {
    drive(1, 3);
    flip(true);
    frames(120);
    flip(false);
    frames(1);
    flip(true);
    frames(170);  // 2.83 s upside down since it was righted
    EXPECT_EQ(failures(), 0u);
    gamePlay().pauseFunction();
    frames(600);
    EXPECT_EQ(failures(), 0u);
    gamePlay().resumeFunction();
    frames(15);
    expectFailedOnce("Vehicle upside down");
}

TEST_F(FailWatchLevel, NothingIsWatchedWhileTheControlsAreHidden) {
    open(1, 3);  // the intro: objective not yet confirmed
    moveCar({10.0f, -50.0f, 0.0f});
    flip(true);
    // More than twice the time a roll needs, and deep under water as well, so either check would
    // have fired had it been running.
    frames(400);
    EXPECT_EQ(failures(), 0u);

    engine::Log::clearCapture();
    reachGoal();
    moveCar({0.0f, -50.0f, 20.0f});
    // 2.5 seconds, which ends before the reward is due, so the celebration is still going on.
    frames(150);
    EXPECT_EQ(failures(), 0u);
    EXPECT_FALSE(gameOver().isclicked);
}

}  // namespace

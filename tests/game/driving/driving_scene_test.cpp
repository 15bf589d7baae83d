// The driving scene as shipped: level 1 driven by holding accelerate, the fail rules on the real
// lake and terrain, and the same inputs giving the same run.
#include <cmath>
#include <cstring>

#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/driving/game_play.h"

namespace {

// Plays the shipped level through the fixture: loads it, confirms the objective, queues key
// presses and runs fixed frames. Outcomes are read from log texts, active panels, stored settings
// and the vehicle's pose. The log carries over between runs within a test, so a test that loads
// the level twice clears it in between, or the old text would end the next wait at once. The limit
// here is 40 s at 60 frames a second, 2400 frames.
constexpr int kArrivalLimit = 40 * 60;
// The celebration: 3.5 s of 60 Hz frames, give or take the frame the delayed call lands in.
constexpr int kCelebrationFrames = 210;

engine::GameObject* shownCar() {
    return game::GamePlay::instance ? game::GamePlay::instance->shownCar() : nullptr;
}

// A hidden object is still found by its path, then judged by its own state and its parents'. A
// path that names nothing also gives false.
bool shown(const char* path) {
    engine::GameObject* go = engine::World::current().findIncludingInactive(path);
    return go != nullptr && go->activeInHierarchy();
}

void confirmObjective() {
    ASSERT_TRUE(game::GamePlay::instance);
    game::GamePlay::instance->okObjective();
}

// A frame of -1 means the goal was not reached; the pose is filled in either way if a vehicle is
// shown.
struct Arrival {
    int frame = -1;
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class DrivingSceneTest : public DrivingScene {
protected:
    // Level 1 from the objective's OK, accelerate held down; the vehicle's pose 5 s after arrival.
    Arrival driveLevelOne(int vehicle) {
        Arrival out;
        if (!startLevel(1, vehicle)) {
            // ADD_FAILURE rather than ASSERT, which needs a function returning void; the caller
            // gets the default arrival with frame -1.
            ADD_FAILURE() << "GamePlay3a did not load";
            return out;
        }
        confirmObjective();
        engine::Input::queueKey(engine::KeyCode::UpArrow, true);
        out.frame = framesUntilLog("collided", kArrivalLimit);
        // 300 frames are the 5 s; accelerate stays down through them, so the pose also covers what
        // happens after the goal.
        frames(300);
        if (engine::GameObject* car = shownCar()) {
            out.position = car->transform().position();
            out.rotation = car->transform().rotation();
        }
        // Released so the next run in the same test starts with the key up.
        engine::Input::queueKey(engine::KeyCode::UpArrow, false);
        return out;
    }
};

TEST_F(DrivingSceneTest, HoldingAccelerateWinsLevelOneAndPaysOnlyAfterTheCelebration) {
    ASSERT_TRUE(startLevel(1, 1));
    EXPECT_TRUE(shown("/HillWorld/Levels/Level1"));
    EXPECT_FALSE(shown("/HillWorld/Levels/Level2"));
    EXPECT_TRUE(shown("/Cars/Buggy"));
    EXPECT_FALSE(shown("/Canvas/Controls"));
    confirmObjective();
    EXPECT_TRUE(shown("/Canvas/Controls"));
    engine::Input::queueKey(engine::KeyCode::UpArrow, true);

    const int arrival = framesUntilLog("collided", kArrivalLimit);
    ASSERT_GE(arrival, 0) << "the buggy did not reach level 1's goal within 40 s";
    EXPECT_FALSE(shown("/Canvas/Controls"));
    EXPECT_TRUE(shown("/VehicleCam/FinishView"));
    EXPECT_FALSE(shown("/HillWorld/Levels/Level1/Goal"));
    EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 0);

    // Counted from the arrival frame, not from the start: 3.5 s times 60 is 210, so 209 to 211
    // pass. The limit of 400 leaves room for a late one to be reported with its number, and a
    // missing one gives -1.
    const int celebration = framesUntilLog("Level Completed", 400);
    EXPECT_NEAR(celebration, kCelebrationFrames, 1);
    frames(1);
    EXPECT_TRUE(shown("/Canvas/GameComplete"));
    EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 100);
    EXPECT_EQ(engine::Settings::getInt("wincount"), 1);
    // startLevel stored 1 here, so 2 shows that the win unlocked the next level.
    EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), 2);
    EXPECT_EQ(engine::Log::count("collided"), 1u);
}

TEST_F(DrivingSceneTest, TheHeaviestVehicleAlsoWinsTheTutorialWithinFortySeconds) {
    const Arrival truck = driveLevelOne(7);
    EXPECT_GE(truck.frame, 0) << "the heavy truck did not reach level 1's goal within 40 s";
}

TEST_F(DrivingSceneTest, PauseHoldsTheVehicleAndTheViewButtonShowsTheHoodView) {
    ASSERT_TRUE(startLevel(1, 1));
    confirmObjective();
    engine::Input::queueKey(engine::KeyCode::UpArrow, true);
    frames(120);
    game::GamePlay& play = *game::GamePlay::instance;
    play.pauseFunction();
    EXPECT_TRUE(shown("/Canvas/PauseMenu"));
    const engine::Vector3 before = shownCar()->transform().position();
    frames(60);
    EXPECT_EQ(shownCar()->transform().position(), before) << "time scale 0 holds the physics";
    play.resumeFunction();
    // Accelerate has been held since before the pause, so half a second is enough to leave the old
    // position by more than a unit.
    frames(30);
    EXPECT_GT(glm::distance(shownCar()->transform().position(), before), 1.0f);

    play.switchCameraFunction();
    EXPECT_TRUE(shown("/Cars/Buggy/Views/HoodView"));
    EXPECT_EQ(play.cameraPosition, 2);
    play.switchCameraFunction();
    EXPECT_FALSE(shown("/Cars/Buggy/Views/HoodView"));
    EXPECT_EQ(play.cameraPosition, 1);
    engine::Input::queueKey(engine::KeyCode::UpArrow, false);
}

TEST_F(DrivingSceneTest, TheSameInputsArriveOnTheSameFrameInTheSamePose) {
    const Arrival first = driveLevelOne(1);
    ASSERT_GE(first.frame, 0);
    // Without this the first run's "collided" would still be counted and the second wait would
    // return 0 straight away.
    engine::Log::clearCapture();
    const Arrival second = driveLevelOne(1);
    EXPECT_EQ(first.frame, second.frame);
    // Bytes are compared, so a difference in the last bit fails, which a tolerance would hide.
    EXPECT_EQ(std::memcmp(&first.position, &second.position, sizeof first.position), 0)
        << first.position.x << " " << first.position.y << " " << first.position.z << " vs "
        << second.position.x << " " << second.position.y << " " << second.position.z;
    EXPECT_EQ(std::memcmp(&first.rotation, &second.rotation, sizeof first.rotation), 0);
}

TEST_F(DrivingSceneTest, TheWaterAndLyingUpsideDownEndTheRun) {
    struct Case {
        const char* name;
        engine::Vector3 offset;  // from the lake's centre at water level
        float roll;              // degrees
        const char* why;
    };
    // A roll of 0 picks the drop: the lake's position plus 3 units up. With 180 the offset is
    // unused and the vehicle is turned over 1.5 units above where it stands.
    const Case cases[] = {
        {"dropped into the lake", {0.0f, 3.0f, 0.0f}, 0.0f, "Vehicle fell into the water"},
        {"laid on its roof", {0.0f, 0.0f, 0.0f}, 180.0f, "Vehicle upside down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::clearCapture();
        ASSERT_TRUE(startLevel(1, 1));
        confirmObjective();
        engine::GameObject* car = shownCar();
        ASSERT_NE(car, nullptr);
        engine::Vector3 at = car->transform().position() + engine::Vector3(0.0f, 1.5f, 0.0f);
        if (c.roll == 0.0f) {
            const engine::Transform& lake =
                engine::World::current().findIncludingInactive("/HillWorld/Lake")->transform();
            at = lake.position() + c.offset;
        }
        car->getComponent<engine::Rigidbody>()->setPositionAndRotation(
            at, engine::quatFromEuler(engine::Vector3(0.0f, 0.0f, c.roll)));
        EXPECT_LT(framesUntilLog(c.why, 8 * 60), 8 * 60);
        frames(1);
        EXPECT_TRUE(shown("/Canvas/GameOver"));
        // The panel waits for the player: no trip back to the splash behind it.
        frames(3 * 60 + 5);
        EXPECT_TRUE(shown("/Canvas/GameOver"));
        EXPECT_EQ(engine::Log::count("[engine] scene loaded: Splash"), 0u);
        EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 0);
    }
}

TEST_F(DrivingSceneTest, LevelsAboveTenStartWhereTheVehiclesStand) {
    ASSERT_TRUE(startLevel(12, 7));
    engine::GameObject* truck = shownCar();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->name(), "HeavyTruck");
    const engine::Vector3 hub = engine::World::current()
                                    .findIncludingInactive("/HillWorld/StartHub")
                                    ->transform()
                                    .position();
    frames(120);
    const engine::Vector3 rest = truck->transform().position();
    // The ground distance uses x and z; height has its own check, so sliding off and sinking fail
    // separately.
    EXPECT_LT(std::hypot(rest.x - hub.x, rest.z - hub.z), 1.0f) << "it stays put until driven";
    EXPECT_NEAR(rest.y, hub.y, 1.0f) << "it stands on the hub, not under it";
    // An up vector with y above 0.95 leans less than about 18 degrees.
    EXPECT_GT(truck->transform().up().y, 0.95f);
}

}  // namespace

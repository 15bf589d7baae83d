/*
 * Plays whole runs on a flat level to check the run timer and the ghost car together. A run begins
 * when the controls appear and ends when the goal loses its tag; the finished run is then offered
 * to the ghost, which keeps it on disk depending on the stored best time. Opening the level again
 * loads that file and replays it against the new run's timer. The tests therefore follow a fixed
 * order: open the level, show the controls, drive, reach the goal, report the completed run,
 * reopen.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "game/driving/ghost_car.h"
#include "game/driving/run_timer.h"
#include "game/progress/run_keys.h"
#include "vehicle_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using nlohmann::json;
using vehicle_test::kFrame;

// A flat driving level: the vehicle under /Cars, the controls hidden until the run begins and
// a goal tagged "park" that the test uses up, as the goal rule does. The save lives on disk so
// that ghosts are kept beside it.
class GhostRunTest : public vehicle_test::VehicleTest {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ghost-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        openStore();
    }
    void TearDown() override {
        // Settings lets go of the store before it is destroyed, and the store is closed before its
        // folder is removed. The time scale is put back because a test that stops early could
        // leave it at zero.
        engine::Settings::use(nullptr);
        store.reset();
        engine::Time::setTimeScale(1.0f);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void openStore() {
        // Assigning the new store destroys the old one, so Settings must not be pointing at it by
        // then.
        engine::Settings::use(nullptr);
        store = engine::SettingsStore::open(dir / "progress.db");
        engine::Settings::use(store.get());
    }

    // Builds the level fresh (level 1, vehicle 1) and runs its first frame.
    void openLevel() {
        // Written before the level is built, so the choice is already in the store on the level's
        // first frame.
        engine::Settings::setInt("Level", 1);
        engine::Settings::setInt("Vehicle", 1);
        json car = vehicle_test::vehicleWithControls("Jeep", Vector3(0, 0.6f, 0), "/Pedals");
        car["name"] = "Car1";
        vehicle_test::loadObjects(json::array(
            {vehicle_test::flatGround(),
             vehicle_test::pedals(false),
             {{"name", "Goal"}, {"tag", "park"}, {"transform", {{"position", {0, 1, 500}}}}},
             car}));
        GameObject* run = GameObject::create("Run");
        timer = run->addComponent<game::RunTimer>();
        // The references are filled in before the first frame runs, so both components find the
        // controls and the car from the start.
        timer->controls = object("/Pedals");
        ghost = run->addComponent<game::GhostCar>();
        ghost->Cars = {object("/Car1")};
        frames(1);
    }
    static void showControls() { object("/Pedals")->setActive(true); }
    static void reachGoal() { object("/Goal")->setTag("Untagged"); }

    // Drives `seconds` with the accelerator held and a turn to the right half way, noting the
    // car's position at each frame's run time.
    std::vector<std::pair<double, Vector3>> driveAndNote(double seconds) {
        std::vector<std::pair<double, Vector3>> noted;
        press(engine::KeyCode::UpArrow);
        const int count = static_cast<int>(seconds / kFrame);
        for (int i = 0; i < count; ++i) {
            // The turn bends the path, so a ghost that only followed a straight line would not
            // match it.
            if (i == count / 2) {
                press(engine::KeyCode::RightArrow);
            }
            frames(1);
            // Time and position are both read after the same frame, which makes each pair a point
            // the ghost can later be held to.
            noted.emplace_back(timer->seconds(), object("/Car1")->transform().position());
        }
        release(engine::KeyCode::UpArrow);
        release(engine::KeyCode::RightArrow);
        return noted;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    game::RunTimer* timer = nullptr;
    game::GhostCar* ghost = nullptr;
};

TEST_F(GhostRunTest, TimerCountsFromControlsToGoalWithoutPausedTime) {
    openLevel();
    // Frames before the controls appear must not count.
    frames(30);
    EXPECT_FALSE(timer->running());
    EXPECT_EQ(timer->seconds(), 0.0);

    showControls();
    frames(60);
    EXPECT_TRUE(timer->running());
    engine::Time::setTimeScale(0.0f);
    // These frames pass at time scale zero and add nothing. The run's time is the 60 frames before
    // them, the 30 with the controls hidden again and the 30 after: 120 frames, or 2 s.
    frames(120);
    engine::Time::setTimeScale(1.0f);
    // Hiding and showing the controls again (a rewind) neither stops nor resets the run.
    object("/Pedals")->setActive(false);
    frames(30);
    showControls();
    frames(30);
    reachGoal();
    frames(1);
    EXPECT_TRUE(timer->finished());
    EXPECT_NEAR(timer->seconds(), 120 * kFrame, 1e-6);
    // A finished timer holds its value however long the scene goes on.
    frames(60);
    EXPECT_NEAR(timer->seconds(), 120 * kFrame, 1e-6);
    EXPECT_EQ(game::formatRunTime(timer->seconds()), "0:02.00");
}

// Hundredths are cut, not rounded, so 59.999 stays below the minute. Negative, NaN and infinite
// times all show as zero.
TEST(RunTimeText, MinutesSecondsHundredths) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0:00.00"},  {11.18, "0:11.18"},    {59.999, "0:59.99"}, {60.0, "1:00.00"},
        {75.5, "1:15.50"}, {600.0, "10:00.00"},   {-3.0, "0:00.00"},   {0.004, "0:00.00"},
        {NAN, "0:00.00"},  {INFINITY, "0:00.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::formatRunTime(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(GhostRunTest, SecondRunPlaysTheFirstAsAGhostWithinHalfAMetre) {
    openLevel();
    // Nothing has been saved yet, so the first run has no ghost.
    EXPECT_EQ(GameObject::find("/Ghost"), nullptr);
    showControls();
    const auto first = driveAndNote(8.0);
    reachGoal();
    frames(1);
    ASSERT_TRUE(timer->finished());
    ASSERT_TRUE(ghost->runCompleted(1, timer->seconds()));
    // Stored only after the run has been reported, because runCompleted judges the run against the
    // best time already in the store.
    engine::Settings::setInt(game::keys::bestTime(1), static_cast<int>(timer->seconds() * 1000));

    openLevel();
    ASSERT_NE(ghost->ghost(), nullptr);
    // The ghost is loaded but hidden until the run starts, so a plain find would miss it. The same
    // find has to succeed once the controls are shown.
    GameObject* shown = engine::World::current().findIncludingInactive("/Ghost");
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->activeInHierarchy());
    // The ghost is drawn, never casts a shadow and has nothing that collides or drives.
    const auto renderers = shown->getComponentsInChildren<engine::Renderer>(true);
    ASSERT_FALSE(renderers.empty());
    for (const engine::Renderer* r : renderers) {
        EXPECT_EQ(r->shadowCastingMode, engine::ShadowCastingMode::Off);
        // An alpha below 1 makes the ghost see-through.
        EXPECT_LT(r->sharedMaterials.front()->color().a, 1.0f);
    }
    EXPECT_TRUE(shown->getComponentsInChildren<engine::Collider>(true).empty());
    EXPECT_TRUE(shown->getComponentsInChildren<vehicle::VehicleController>(true).empty());

    // The second run drives slower and straight on: the ghost still follows the first.
    showControls();
    frames(1);
    ASSERT_TRUE(ghost->playing());
    EXPECT_NE(GameObject::find("/Ghost"), nullptr);
    size_t checked = 0;
    // Eight seconds give about 480 notes; taking each 25th from the tenth on gives some 19
    // comparisons. The count is checked afterwards, so a loop that hardly ran cannot pass.
    for (size_t i = 10; i + 1 < first.size(); i += 25) {
        // Advances the new run to the noted moment. The small margin keeps a rounding difference
        // in the summed time from costing an extra frame, which would move the ghost on.
        while (timer->seconds() + 1e-9 < first[i].first) {
            frames(1);
        }
        const Vector3 at = GameObject::find("/Ghost")->transform().position();
        EXPECT_LT(glm::length(at - first[i].second), 0.5f) << "at " << first[i].first << " s";
        ++checked;
    }
    EXPECT_GT(checked, 10u);
    // The first run must have covered real ground, or a ghost that stood still could pass the
    // distance check.
    EXPECT_GT(glm::length(first.back().second - first.front().second), 20.0f);
    // Two more seconds take the run time past the end of the recording, where playback stops.
    frames(120);
    EXPECT_FALSE(ghost->playing());
}

TEST_F(GhostRunTest, SlowerRunKeepsTheGhostAndToggleOffPlaysNone) {
    openLevel();
    showControls();
    driveAndNote(3.0);
    reachGoal();
    frames(1);
    // A best of 1000 ms beats the run of about 3 s, so the run is turned down and no file is
    // written. Against 10'000 ms the same run is accepted.
    engine::Settings::setInt(game::keys::bestTime(1), 1000);
    EXPECT_FALSE(ghost->runCompleted(1, timer->seconds()));
    EXPECT_FALSE(std::filesystem::exists(game::ghostPath(dir, 1)));

    engine::Settings::setInt(game::keys::bestTime(1), 10'000);
    EXPECT_TRUE(ghost->runCompleted(1, timer->seconds()));
    // A valid ghost file is on disk by now, so its absence after reopening is down to this
    // setting.
    engine::Settings::setInt(game::keys::Ghost, 0);
    openLevel();
    EXPECT_EQ(ghost->ghost(), nullptr);
    EXPECT_EQ(engine::World::current().findIncludingInactive("/Ghost"), nullptr);
}

TEST_F(GhostRunTest, DamagedGhostIsRefusedAndTheRunPlaysWithout) {
    // The file has to be in place before the level opens, since that is when it is read.
    std::ofstream(game::ghostPath(dir, 1), std::ios::binary) << "not a ghost at all, just bytes";
    engine::Log::clearCapture();
    openLevel();
    EXPECT_EQ(ghost->ghost(), nullptr);
    EXPECT_EQ(engine::World::current().findIncludingInactive("/Ghost"), nullptr);
    EXPECT_EQ(engine::Log::count("refused"), 1u);
    showControls();
    frames(30);
    // A refused ghost must not keep the run itself from starting.
    EXPECT_TRUE(timer->running());
}

}  // namespace

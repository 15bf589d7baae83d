// Times, medals and the ghost on the shipped driving scene: level 1 won by holding accelerate,
// the same run again against its own ghost, a run with a rewind, and ghosts that must not play.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/driving/game_play.h"
#include "game/driving/ghost_car.h"
#include "game/driving/ghost_file.h"
#include "game/driving/medal_times.h"
#include "game/driving/run_rewind.h"
#include "game/driving/run_timer.h"

namespace {

constexpr int kArrivalLimit = 40 * 60;
constexpr int kCelebrationLimit = 400;

engine::GameObject* find(const char* path) {
    return engine::World::current().findIncludingInactive(path);
}

std::string textAt(const char* path) {
    engine::GameObject* go = find(path);
    auto* text = go != nullptr ? go->getComponent<engine::Text>() : nullptr;
    return text != nullptr ? text->text : "<no text at " + std::string(path) + ">";
}

// Where the shown vehicle was at each frame's run time.
struct Noted {
    double seconds;
    engine::Vector3 position;
};

// The driving scene on a save kept on disk, so that ghosts are kept beside it.
class RunRecordTest : public DrivingScene {
protected:
    void SetUp() override {
        DrivingScene::SetUp();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "run-record-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        engine::Settings::use(nullptr);
        store = engine::SettingsStore::open(dir / "progress.db");
        engine::Settings::use(store.get());
    }
    void TearDown() override {
        DrivingScene::TearDown();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static game::RunTimer* timer() {
        return game::GamePlay::instance ? game::GamePlay::instance->getComponent<game::RunTimer>()
                                        : nullptr;
    }
    static game::GhostCar* ghost() {
        return game::GamePlay::instance ? game::GamePlay::instance->getComponent<game::GhostCar>()
                                        : nullptr;
    }
    static bool ghostShown() {
        engine::GameObject* go = find("/Ghost");
        return go != nullptr && go->activeInHierarchy();
    }

    // Level 1 with the buggy from the objective's OK to the level-complete panel, accelerate
    // held; each frame's run time and pose until the arrival, and the ghost's distance from the
    // pose noted at the same time in `against` whenever it shows.
    std::vector<Noted> winLevelOne(const std::vector<Noted>* against = nullptr,
                                   float* farthest = nullptr, int* ghostFrames = nullptr) {
        std::vector<Noted> noted;
        engine::Log::clearCapture();
        if (!startLevel(1, 1)) {
            ADD_FAILURE() << "GamePlay3a did not load";
            return noted;
        }
        game::GamePlay::instance->okObjective();
        engine::Input::queueKey(engine::KeyCode::UpArrow, true);
        for (int i = 0; i < kArrivalLimit && !timer()->finished(); ++i) {
            frames(1);
            noted.push_back({timer()->seconds(), shownCar()->transform().position()});
            if (against != nullptr && ghostShown()) {
                ++*ghostFrames;
                const engine::Vector3 at = find("/Ghost")->transform().position();
                for (const Noted& n : *against) {
                    if (std::abs(n.seconds - timer()->seconds()) < 1e-9) {
                        *farthest = std::max(*farthest, glm::distance(at, n.position));
                    }
                }
            }
        }
        engine::Input::queueKey(engine::KeyCode::UpArrow, false);
        EXPECT_TRUE(timer()->finished()) << "the buggy did not reach level 1's goal";
        EXPECT_GE(framesUntilLog("Level Completed", kCelebrationLimit), 0);
        frames(1);
        return noted;
    }
    static engine::GameObject* shownCar() { return game::GamePlay::instance->shownCar(); }

    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
};

TEST_F(RunRecordTest, AWinKeepsItsTimeAndMedalAndTheSameRunAgainRacesItsGhost) {
    const std::vector<Noted> first = winLevelOne();
    ASSERT_FALSE(first.empty());
    const double seconds = timer()->seconds();
    ASSERT_TRUE(engine::Settings::hasKey("BestTime1"));
    EXPECT_NEAR(engine::Settings::getInt("BestTime1"), seconds * 1000.0, seconds * 10.0);
    EXPECT_GE(engine::Settings::getInt("Medal1"), 1);
    const int best = engine::Settings::getInt("BestTime1");
    const int medal = engine::Settings::getInt("Medal1");
    EXPECT_TRUE(std::filesystem::exists(game::ghostPath(dir, 1)));
    EXPECT_EQ(textAt("/Canvas/GameComplete/Card/Record/RunTime"),
              "Time " + game::formatRunTime(seconds));
    EXPECT_EQ(textAt("/Canvas/GameComplete/Card/Record/Medal/Label"), game::medalName(medal));
    EXPECT_TRUE(find("/Canvas/GameComplete/Card/Record/NewBest")->activeInHierarchy());
    // The cash and unlock rules are the level's own.
    EXPECT_EQ(engine::Settings::getInt("TotalEarning"), 100);
    EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), 2);

    float farthest = 0.0f;
    int ghostFrames = 0;
    winLevelOne(&first, &farthest, &ghostFrames);
    // The ghost rode along for the whole run, on the first run's line.
    EXPECT_GT(ghostFrames, static_cast<int>(first.size()) * 9 / 10);
    EXPECT_LE(farthest, 0.5f);
    EXPECT_EQ(engine::Settings::getInt("BestTime1"), best);
    EXPECT_EQ(engine::Settings::getInt("Medal1"), medal);
    EXPECT_FALSE(find("/Canvas/GameComplete/Card/Record/NewBest")->activeInHierarchy());
    EXPECT_EQ(textAt("/Canvas/GameComplete/Card/Record/BestTime"),
              "Best " + game::formatRunTime(best / 1000.0));
}

// A run with a rewind in it, against a slow earlier best with a ghost and no medal.
TEST_F(RunRecordTest, ARewoundRunCountsWholeAndAFasterRunReplacesBestMedalAndGhost) {
    game::GhostRun slow;
    slow.level = 1;
    slow.vehicle = 1;
    slow.timeMs = 200000;
    slow.samples.resize(10);
    std::string why;
    ASSERT_TRUE(game::saveGhost(game::ghostPath(dir, 1), slow, &why)) << why;
    engine::Settings::setInt("BestTime1", 200000);
    engine::Settings::setInt("Medal1", 0);

    engine::Log::clearCapture();
    ASSERT_TRUE(startLevel(1, 1));
    game::GamePlay::instance->okObjective();
    engine::Input::queueKey(engine::KeyCode::UpArrow, true);
    frames(4 * 60);
    game::GamePlay::instance->pauseFunction();
    frames(30);
    game::GamePlay::instance->getComponent<game::RunRewind>()->Rewind();
    ASSERT_FALSE(engine::Log::contains(game::RunRewind::kNothingToRewind));
    int driven = 4 * 60;
    for (int i = 0; i < kArrivalLimit && !timer()->finished(); ++i) {
        frames(1);
        ++driven;
    }
    engine::Input::queueKey(engine::KeyCode::UpArrow, false);
    ASSERT_TRUE(timer()->finished());
    // Every frame driven counts, those driven again after the rewind too; the pause does not.
    EXPECT_NEAR(timer()->seconds(), driven * kFrame, 2 * kFrame);
    ASSERT_GE(framesUntilLog("Level Completed", kCelebrationLimit), 0);
    frames(1);

    const int ms = static_cast<int>(std::llround(timer()->seconds() * 1000.0));
    EXPECT_EQ(engine::Settings::getInt("BestTime1"), ms);
    EXPECT_GE(engine::Settings::getInt("Medal1"), 1);
    const std::optional<game::GhostRun> kept = game::loadGhost(game::ghostPath(dir, 1), 1);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->timeMs, ms);
    EXPECT_TRUE(find("/Canvas/GameComplete/Card/Record/NewBest")->activeInHierarchy());
}

TEST_F(RunRecordTest, AGhostPlaysOnlyWhenItIsWholeAndTurnedOn) {
    game::GhostRun good;
    good.level = 1;
    good.vehicle = 1;
    good.timeMs = 60000;
    good.samples.resize(1200);
    const std::vector<uint8_t> valid = game::encodeGhost(good);
    std::vector<uint8_t> noise(valid.size());
    std::mt19937 random(7);
    for (uint8_t& b : noise) {
        b = static_cast<uint8_t>(random());
    }
    const struct {
        const char* name;
        const std::vector<uint8_t>* file;
        int ghostSetting;  // -1: absent
        bool plays;
        bool warns;
    } cases[] = {
        {"a whole ghost, the setting absent", &valid, -1, true, false},
        {"a whole ghost, turned off", &valid, 0, false, false},
        {"random bytes", &noise, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(game::ghostPath(dir, 1), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.file->data()),
                   static_cast<std::streamsize>(c.file->size()));
        // The absent case comes first, before anything is stored.
        if (c.ghostSetting >= 0) {
            engine::Settings::setInt("Ghost", c.ghostSetting);
        }
        engine::Log::clearCapture();
        ASSERT_TRUE(startLevel(1, 1));
        EXPECT_FALSE(ghostShown());
        game::GamePlay::instance->okObjective();
        engine::Input::queueKey(engine::KeyCode::UpArrow, true);
        frames(60);
        EXPECT_EQ(ghostShown(), c.plays);
        EXPECT_EQ(engine::Log::contains("level-1.ghost"), c.warns);
        // The run goes on either way.
        EXPECT_TRUE(timer()->running());
        engine::Input::queueKey(engine::KeyCode::UpArrow, false);
    }
}

}  // namespace

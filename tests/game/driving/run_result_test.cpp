// Medal times from levels.json and what a finished run leaves in the store.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/store/settings_store.h"
#include "game/driving/medal_times.h"
#include "game/driving/run_result.h"

namespace {

// The reason is matched as a fragment, so the wording around it is free to change. List positions
// in the message count from 0, which is why the second entry of the duplicate row is reported as
// levels[1].
TEST(MedalTable, RefusesAnythingButWholeOrderedTimesPerLevel) {
    const struct {
        const char* name;
        const char* text;
        const char* why;  // null: accepted
    } cases[] = {
        {"good", R"({"levels": [{"level": 1, "gold": 10, "silver": 20, "bronze": 30}]})", nullptr},
        {"not JSON", "{levels", "not a JSON object"},
        {"no list", R"({"levels": 3})", "not a JSON object"},
        {"missing bronze", R"({"levels": [{"level": 1, "gold": 10, "silver": 20}]})",
         "levels[0] needs"},
        {"text time", R"({"levels": [{"level": 1, "gold": "10", "silver": 20, "bronze": 30}]})",
         "levels[0] needs"},
        {"fractional", R"({"levels": [{"level": 1, "gold": 10.5, "silver": 20, "bronze": 30}]})",
         "levels[0] needs"},
        {"zero", R"({"levels": [{"level": 1, "gold": 0, "silver": 20, "bronze": 30}]})",
         "levels[0] needs"},
        {"out of order", R"({"levels": [{"level": 1, "gold": 30, "silver": 20, "bronze": 10}]})",
         "gold <= silver <= bronze"},
        {"level twice",
         R"({"levels": [{"level": 2, "gold": 1, "silver": 2, "bronze": 3},
                        {"level": 2, "gold": 1, "silver": 2, "bronze": 3}]})",
         "levels[1] repeats level 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<game::MedalTable> table = game::MedalTable::parse(c.text, &why);
        if (c.why == nullptr) {
            // Stops the test here on a refusal, since the lines below read through the optional.
            ASSERT_TRUE(table.has_value()) << why;
            ASSERT_NE(table->times(1), nullptr);
            EXPECT_EQ(table->times(1)->silver, 20);
            // A level the list does not name gives null, not a default set of times, so a caller
            // has to check the pointer before it reads a medal time.
            EXPECT_EQ(table->times(2), nullptr);
        } else {
            EXPECT_FALSE(table.has_value());
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    std::string why;
    // A file that cannot be opened is refused like bad text, and the reason has to carry the path
    // so the message shows which file was looked for.
    EXPECT_FALSE(game::MedalTable::load("/nonexistent/levels.json", &why));
    EXPECT_NE(why.find("/nonexistent/levels.json"), std::string::npos) << why;
}

TEST(MedalTable, ShippedTableGivesEveryLevelItsTimes) {
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    const game::MedalTable& table = game::MedalTable::shipped();
    // The upper bound is written out here, so a level numbered above 16 is not covered until this
    // number is raised.
    for (int level = 1; level <= 16; ++level) {
        EXPECT_NE(table.times(level), nullptr) << level;
    }
}

class RunResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
    }
    // Settings is given a bare pointer, so it is detached here while the store still exists; the
    // store itself goes later, with the fixture.
    void TearDown() override { engine::Settings::use(nullptr); }
    std::unique_ptr<engine::SettingsStore> store;
};

// The rows share one store and build on each other, so their order matters. 9.9996 s is 9999.6 ms,
// which rounds to 10000 and still earns gold because the limits are inclusive. The last run, 15000
// ms, lies between gold and silver: it earns silver itself while the stored medal stays gold.
TEST_F(RunResultTest, BestOnlyFallsAndTheMedalOnlyGrows) {
    const game::MedalTimes times{10000, 20000, 30000};
    const struct {
        double seconds;
        int timeMs, bestMs;
        bool newBest;
        int medal, storedMedal;
    } runs[] = {
        {25.0, 25000, 25000, true, game::Bronze, game::Bronze},    // first win
        {25.0, 25000, 25000, false, game::Bronze, game::Bronze},   // the same again
        {40.0, 40000, 25000, false, game::NoMedal, game::Bronze},  // slower, past bronze
        {20.0, 20000, 20000, true, game::Silver, game::Silver},    // on the silver line
        {9.9996, 10000, 10000, true, game::Gold, game::Gold},      // rounds to the gold line
        {15.0, 15000, 10000, false, game::Silver, game::Gold},     // gold stays
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.seconds);
        const game::RunResult got = game::storeRunResult(3, r.seconds, &times);
        EXPECT_EQ(got.timeMs, r.timeMs);
        EXPECT_EQ(got.bestMs, r.bestMs);
        EXPECT_EQ(got.newBest, r.newBest);
        EXPECT_EQ(got.medal, r.medal);
        EXPECT_EQ(got.bestMedal, r.storedMedal);
        // The store is read back as well as the returned result, so the two cannot drift apart.
        // The level number ends the key.
        EXPECT_EQ(engine::Settings::getInt("BestTime3"), r.bestMs);
        EXPECT_EQ(engine::Settings::getInt("Medal3"), r.storedMedal);
    }
    // Runs of level 3 must leave the other levels' records alone.
    EXPECT_FALSE(engine::Settings::hasKey("BestTime1"));
}

// With null medal times the run of 12.5 s is still stored as 12500 ms, but the medal key stays
// absent instead of being written as NoMedal.
TEST_F(RunResultTest, WithoutMedalTimesTheBestIsKeptAndNoMedalWritten) {
    const game::RunResult got = game::storeRunResult(2, 12.5, nullptr);
    EXPECT_EQ(got.medal, game::NoMedal);
    EXPECT_EQ(engine::Settings::getInt("BestTime2"), 12500);
    EXPECT_FALSE(engine::Settings::hasKey("Medal2"));
}

}  // namespace

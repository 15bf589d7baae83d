/*
 * Checks the rules of game::Progress against a real settings file: buying and choosing vehicles,
 * adding cash, and unlocking and advancing levels. A case seeds a fresh store through open(), runs
 * Progress on it, then usually calls reopen(), which commits and reads the file back, so that the
 * expectations see what was saved and not what was held in memory. Several tests walk a table of
 * cases with boundary values such as INT_MAX. Because open() and reopen() replace the store, a
 * Progress is finished with before the store under it is closed.
 */
#include "game/progress/progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "engine/store/settings_store.h"
#include "tests/engine/store/store_test_support.h"

namespace game {
namespace {

using Ints = std::initializer_list<std::pair<const char*, int>>;

// A real store file, seeded with the values a case starts from, reopened to read what stuck.
class ProgressTest : public engine::store_test::StoreTest {
protected:
    // A fresh store for each case: the last case's file, its log and its backups go first.
    engine::SettingsStore& open(Ints seed = {}) {
        // The store must be closed before its files are deleted, because closing commits and could
        // write into the emptied directory.
        store_.reset();
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            std::filesystem::remove_all(entry.path());
        }
        store_ = engine::SettingsStore::open(storePath());
        for (const auto& [key, value] : seed) {
            store_->setInt(key, value);
        }
        return *store_;
    }
    // Closes the store (committing) and opens the file again.
    engine::SettingsStore& reopen() {
        store_.reset();
        store_ = engine::SettingsStore::open(storePath());
        return *store_;
    }
    // Reads whatever store is open now, so it only proves that a value was saved when reopen()
    // came first.
    void expectInts(Ints expected, const std::string& label) {
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(store_->getInt(key), value) << label << ": " << key;
        }
    }

private:
    std::unique_ptr<engine::SettingsStore> store_;
};

TEST_F(ProgressTest, FreshInstallOwnsNothingAndOpensOneLevel) {
    Progress progress(open());
    EXPECT_EQ(progress.cash(), 0);
    EXPECT_EQ(progress.chosenLevel(), 0);
    EXPECT_EQ(progress.chosenVehicle(), 0);
    for (int vehicle = 1; vehicle <= 7; ++vehicle) {
        EXPECT_FALSE(progress.owns(vehicle)) << vehicle;
    }
    // Reading the count leaves it at 0; it is openLevels() below that turns 0 into 1 and writes
    // the key "1".
    EXPECT_EQ(progress.unlockedLevels(), 0);

    progress.ownFirstVehicle();
    EXPECT_EQ(progress.openLevels(), 1);
    engine::SettingsStore& store = reopen();
    EXPECT_EQ(store.getInt("Vehicle1"), 1);
    EXPECT_EQ(store.getInt("UnlockedLevel"), 1);
    EXPECT_EQ(store.getString("1"), "1 0");
    EXPECT_EQ(store.pendingCount(), 0u);
}

TEST_F(ProgressTest, LaterOpeningsKeepTheUnlockedCount) {
    // Only a count of 0 is a first opening; anything else the store gives back stands.
    for (const int stored : {3, -2, INT_MAX}) {
        Progress progress(open({{"UnlockedLevel", stored}}));
        EXPECT_EQ(progress.openLevels(), stored);
        EXPECT_FALSE(reopen().hasKey("1")) << stored;
    }
}

TEST_F(ProgressTest, PurchasesTakeThePriceOnlyWhenTheRulesAllow) {
    struct Case {
        const char* name;
        int cash;
        int ownedFlag;  // the stored "VehicleN" of the vehicle bought
        int vehicle;
        int price;
        // Offering needs more cash than the price, buying needs at least the price: 501 against
        // 500 is offered and leaves 1, while 500 against 500 is not offered, yet buy() succeeds
        // and leaves 0.
        bool offered;
        bool bought;
        int cashAfter;
    };
    const Case cases[] = {
        {"one more than the price", 501, 0, 2, 500, true, true, 1},
        {"exactly the price is not offered, but pays", 500, 0, 3, 500, false, true, 0},
        {"not enough", 499, 0, 4, 500, false, false, 499},
        {"owned already", 10000, 1, 5, 500, false, false, 10000},
        {"any non-zero flag is owned", 10000, 7, 6, 500, false, false, 10000},
        {"the last vehicle", 2001, 0, 7, 2000, true, true, 1},
        {"the first vehicle is never sold", 10000, 0, 1, 0, false, false, 10000},
        {"no eighth vehicle", 10000, 0, 8, 100, false, false, 10000},
        {"negative cash from the store", -5, 0, 2, 0, false, false, -5},
    };
    for (const Case& c : cases) {
        // Kept in a named string because the seed and the expected list hold only its c_str()
        // pointer.
        const std::string owned = "Vehicle" + std::to_string(c.vehicle);
        Progress progress(open({{"TotalEarning", c.cash}, {owned.c_str(), c.ownedFlag}}));
        EXPECT_EQ(progress.canOffer(c.vehicle, c.price), c.offered) << c.name;
        EXPECT_EQ(progress.buy(c.vehicle, c.price), c.bought) << c.name;
        reopen();
        // A refused purchase leaves the flag as it was, so a stored 7 stays 7 and is not turned
        // into 1.
        expectInts({{"TotalEarning", c.cashAfter}, {owned.c_str(), c.bought ? 1 : c.ownedFlag}},
                   c.name);
    }
}

TEST_F(ProgressTest, OwningEveryVehicleKeepsTheCash) {
    Progress progress(open({{"TotalEarning", 123}}));
    progress.ownAllVehicles();
    for (int vehicle = 2; vehicle <= 7; ++vehicle) {
        EXPECT_TRUE(progress.owns(vehicle)) << vehicle;
    }
    EXPECT_FALSE(progress.owns(1));
    EXPECT_EQ(progress.cash(), 123);
}

TEST_F(ProgressTest, TheChosenVehicleIsStoredTwice) {
    Progress progress(open());
    progress.chooseVehicle(3);
    reopen();
    // The "texture" key holds the vehicle number less one, so vehicle 3 gives 2.
    expectInts({{"Vehicle", 3}, {"texture", 2}}, "vehicle 3");
}

TEST_F(ProgressTest, RewardsAndWinsAddCashWithThirtyTwoBitWrapping) {
    struct Case {
        const char* name;
        int cash;
        int rewards;
        int completedLevel;  // 0: none
        int cashAfter;
    };
    // A reward is 400 and a win pays 100 times the level: 50 + 400 for level 4 + 400 makes 850.
    // Adding 400 to INT_MAX wraps: the first 1 reaches INT_MIN and the other 399 count up from
    // there.
    const Case cases[] = {
        {"two rewards in a row", 0, 2, 0, 800},
        {"a reward on top of a win", 50, 1, 4, 850},
        {"level 12 pays 1200", 0, 0, 12, 1200},
        {"the largest cash wraps", INT_MAX, 1, 0, INT_MIN + 399},
    };
    for (const Case& c : cases) {
        Progress progress(open({{"TotalEarning", c.cash}}));
        for (int i = 0; i < c.rewards; ++i) {
            progress.grantReward();
        }
        if (c.completedLevel != 0) {
            progress.completeLevel(c.completedLevel);
        }
        reopen();
        expectInts({{"TotalEarning", c.cashAfter}, {"wincount", c.completedLevel != 0 ? 1 : 0}},
                   c.name);
    }
    EXPECT_EQ(Progress::levelReward(3), 300);
    // The product is 100 * 2^31 - 100, and 100 * 2^31 is a multiple of 2^32, so the wrapped result
    // is -100.
    EXPECT_EQ(Progress::levelReward(INT_MAX), static_cast<int>(0x7fffffffu * 100u));
}

TEST_F(ProgressTest, AWinUnlocksTheNextLevelOnlyFromTheHighestUnlocked) {
    struct Case {
        const char* name;
        int unlocked;
        int level;
        bool unlocks;
        int unlockedAfter;
    };
    // A win unlocks when the level played equals the count, so 5 of 5 gives 6, while 3 of 5 and 7
    // of 2 change nothing. INT_MAX of INT_MAX is equal too, but has no next value and stays.
    const Case cases[] = {
        {"an earlier level", 5, 3, false, 5},
        {"the highest unlocked", 5, 5, true, 6},
        {"past every level", 16, 16, true, 17},
        {"the largest count stays", INT_MAX, INT_MAX, false, INT_MAX},
        {"a level beyond the count", 2, 7, false, 2},
    };
    for (const Case& c : cases) {
        Progress progress(open({{"UnlockedLevel", c.unlocked}, {"Level", c.level}}));
        EXPECT_EQ(progress.unlockAfterWin(), c.unlocks) << c.name;
        reopen();
        expectInts({{"UnlockedLevel", c.unlockedAfter}, {"Level", c.level}}, c.name);
    }
}

TEST_F(ProgressTest, TheUnlockButtonAddsOneEvenPastTheLastLevel) {
    struct Case {
        int unlocked;
        int presses;
        int unlockedAfter;
    };
    // From INT_MAX - 1 the first press reaches INT_MAX and the other two leave it there.
    const Case cases[] = {{3, 2, 5}, {16, 1, 17}, {0, 1, 1}, {INT_MAX - 1, 3, INT_MAX}};
    for (const Case& c : cases) {
        Progress progress(open({{"UnlockedLevel", c.unlocked}}));
        int last = 0;
        for (int i = 0; i < c.presses; ++i) {
            last = progress.unlockOneMore();
        }
        EXPECT_EQ(last, c.unlockedAfter) << c.unlocked;
        reopen();
        // A flag and not a counter: it is 1 after one press or three.
        expectInts({{"UnlockedLevel", c.unlockedAfter}, {"unlockleveladd", 1}},
                   std::to_string(c.unlocked));
    }
}

TEST_F(ProgressTest, NextGoesOnUpToTheLastLevelThenBackToTheMenus) {
    struct Case {
        int level;
        bool leaves;
    };
    for (const Case c : {Case{1, false}, Case{15, false}, Case{16, true}, Case{INT_MAX, true}}) {
        Progress progress(open({{"Level", c.level}}));
        EXPECT_EQ(progress.nextLeavesLevels(), c.leaves) << c.level;
        // Level 16 and above leave. Advancing is tried only for the rest, which also keeps c.level
        // + 1 from overflowing at INT_MAX.
        if (!c.leaves) {
            EXPECT_EQ(progress.advanceLevel(), c.level + 1);
            EXPECT_EQ(reopen().getInt("Level"), c.level + 1);
        }
    }
}

TEST_F(ProgressTest, TheDrivingLevelMarksItsFirstEntryOnce) {
    for (const int stored : {0, 1, 5}) {
        Progress progress(open({{"controls", stored}}));
        progress.noteDrivingEntered();
        // Only 0 becomes 1; a stored 5 is not overwritten.
        EXPECT_EQ(reopen().getInt("controls"), stored == 0 ? 1 : stored) << stored;
    }
}

}  // namespace
}  // namespace game

/*
 * Checks which writes count as changes and what a commit does with them, both when it succeeds and
 * when another connection holds the write lock. A write that repeats the stored value and type
 * must leave nothing pending and the write-ahead log untouched. Anything else stays pending until
 * a commit succeeds. A second store opened on the same file then shows what was really saved,
 * since it sees none of the first one's memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/store/settings_store.h"
#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::expectHolds;
using store_test::RawDatabase;
using store_test::Value;
using store_test::valueOf;
using store_test::withSuffix;

class StoreCommit : public store_test::StoreTest {};

// Size of the write-ahead log beside the store, used to tell whether a commit wrote anything. A
// log that is missing or cannot be read counts as 0.
uintmax_t walSize(const std::filesystem::path& file) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(withSuffix(file, "-wal"), ec);
    return ec ? 0 : size;
}

TEST_F(StoreCommit, OnlyChangesArePendingAndOnlyTheyReachTheFile) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> write;
        std::optional<size_t> pending;  // nullopt: either answer is fine, the result must be right
    };
    const Case cases[] = {
        {"same int", [](SettingsStore& s) { s.setInt("coins", 10); }, 0},
        {"same float", [](SettingsStore& s) { s.setFloat("volume", 0.5f); }, 0},
        {"same text", [](SettingsStore& s) { s.setString("vehicle", "jeep"); }, 0},
        {"no write at all", [](SettingsStore&) {}, 0},
        {"changed int", [](SettingsStore& s) { s.setInt("coins", 11); }, 1},
        {"same key changed twice",
         [](SettingsStore& s) {
             // Two writes to one key make one pending change, and the later value, 12, is the one
             // saved.
             s.setInt("coins", 11);
             s.setInt("coins", 12);
         },
         1},
        {"float equal to the int", [](SettingsStore& s) { s.setFloat("coins", 10.0f); }, 1},
        {"text spelling the int", [](SettingsStore& s) { s.setString("coins", "10"); }, 1},
        {"negative zero over zero", [](SettingsStore& s) { s.setFloat("zero", -0.0f); }, 1},
        {"new key", [](SettingsStore& s) { s.setInt("stage", 1); }, 1},
        {"three keys",
         [](SettingsStore& s) {
             s.setInt("coins", 1);
             s.setFloat("volume", 1.0f);
             s.setString("vehicle", "bus");
         },
         3},
        {"changed and changed back",
         [](SettingsStore& s) {
             // The store may count the key as changed or notice that it is back to its old value;
             // only the saved text matters.
             s.setString("vehicle", "bus");
             s.setString("vehicle", "jeep");
         },
         std::nullopt},
    };
    // The key "stage" is not in the starting values, so in all cases but "new key" it must be
    // absent after reopening.
    const char* keys[] = {"coins", "volume", "vehicle", "zero", "stage"};
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = dir() / std::to_string(++caseNumber) / "progress.db";
        auto s = SettingsStore::open(file);
        s->setInt("coins", 10);
        s->setFloat("volume", 0.5f);
        s->setString("vehicle", "jeep");
        s->setFloat("zero", 0.0f);
        ASSERT_TRUE(s->commit());
        const uintmax_t walBefore = walSize(file);
        // Without a log before the write, the size comparisons below would prove nothing.
        ASSERT_GT(walBefore, 0u);

        c.write(*s);
        if (c.pending) {
            EXPECT_EQ(s->pendingCount(), *c.pending);
        }
        ASSERT_TRUE(s->commit());
        EXPECT_EQ(s->pendingCount(), 0u);
        // An empty optional equals no number and is also false in the next branch, so the case
        // with an open answer skips both size checks.
        if (c.pending == 0u) {
            EXPECT_EQ(walSize(file), walBefore);
        } else if (c.pending) {
            EXPECT_GT(walSize(file), walBefore);
        }

        auto reopened = SettingsStore::open(file);
        for (const char* key : keys) {
            // The expectation comes from the writing store itself, so type changes such as int 10
            // to float 10 are compared without listing them per case.
            const std::optional<Value> written = valueOf(*s, key);
            if (written) {
                expectHolds(*reopened, key, *written);
            } else {
                EXPECT_FALSE(reopened->hasKey(key)) << key;
            }
        }
    }
}

TEST_F(StoreCommit, FailedCommitKeepsChangesPendingForTheNext) {
    auto s = SettingsStore::open(storePath());
    s->setInt("coins", 10);
    ASSERT_TRUE(s->commit());

    auto rival = std::make_unique<RawDatabase>(storePath());
    // Holds SQLite's write lock from here to the rollback, so a commit with something to write
    // fails.
    rival->exec("BEGIN IMMEDIATE");

    // Frames without changes must neither wait for nor trip over the lock.
    s->setInt("coins", 10);
    EXPECT_TRUE(s->commit());
    EXPECT_TRUE(store_test::errorLines().empty());

    s->setInt("coins", 20);
    s->setString("vehicle", "bus");
    EXPECT_FALSE(s->commit());
    EXPECT_FALSE(s->commit());
    // Two keys changed and two commits failed: the count follows the keys, not the attempts.
    EXPECT_EQ(s->pendingCount(), 2u);
    EXPECT_EQ(s->getInt("coins"), 20);
    EXPECT_FALSE(s->saving());
    // One warning for the outage, not one per failed commit.
    EXPECT_TRUE(store_test::errorLines().empty());
    ASSERT_EQ(store_test::warningCount(), 1u);
    EXPECT_EQ(Log::count(storePath().string() + " cannot be written"), 1u);

    // A change made during the outage joins the two kept ones, and the next commit writes all
    // three.
    s->setFloat("volume", 0.3f);
    rival->exec("ROLLBACK");
    rival.reset();
    EXPECT_TRUE(s->commit());
    EXPECT_EQ(s->pendingCount(), 0u);
    EXPECT_TRUE(s->saving());

    auto reopened = SettingsStore::open(storePath());
    EXPECT_EQ(reopened->getInt("coins"), 20);
    EXPECT_EQ(reopened->getString("vehicle"), "bus");
    // Exact comparison works because a float widened to SQLite's 64-bit real and narrowed again
    // keeps its value.
    EXPECT_EQ(reopened->getFloat("volume"), 0.3f);
}

}  // namespace
}  // namespace engine

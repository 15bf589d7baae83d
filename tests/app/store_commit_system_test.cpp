/*
 * Checks the sentence shown after a save is recovered, then that pending settings reach the SQLite
 * file at quit and on the way to the background. Both store tests open a second connection to the
 * same file, which takes the write lock to make saves fail and rolls back to let them through. The
 * background test also reads the file over that connection, so its values come from disk and not
 * from the store's memory.
 */
#include "app/store_commit_system.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "tests/engine/store/store_test_support.h"

namespace app {
namespace {

using engine::SettingsStore;
using Kind = SettingsStore::Recovery::Kind;

TEST(RecoveryNotice, OneSentenceForWhatHappened) {
    EXPECT_EQ(recoveryNotice({}), "");
    EXPECT_EQ(recoveryNotice({Kind::Fresh, {}, 0}), kNotRecoveredNotice);
    EXPECT_EQ(recoveryNotice({Kind::LogSetAside, {}, 0}), kLogSetAsideNotice);
    // With a time of 0 the sentence carries no date; the nonzero time below adds one.
    EXPECT_EQ(recoveryNotice({Kind::Restored, "x.bak-1", 0}),
              "Your save was damaged, so progress was restored from a backup.");
    // Noon UTC, the same calendar day in every time zone of the world but the farthest ones.
    const std::string restored = recoveryNotice({Kind::Restored, "x.bak-1", 1798718400});
    EXPECT_EQ(restored.rfind(kRestoredNoticeStart, 0), 0u) << restored;
    EXPECT_NE(restored.find(" Dec 2026, "), std::string::npos) << restored;
    EXPECT_EQ(restored.back(), '.');
}

class QuitCommit : public engine::store_test::StoreTest {};

TEST_F(QuitCommit, RetriesThenNamesTheKeysItLost) {
    struct Case {
        const char* name;
        bool saved;
    };
    const Case cases[] = {{"rival lets go in time", true}, {"rival holds on", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::clearCapture();
        // Starts each case without a file, so the 800 read back at the end cannot be left over
        // from the case before.
        std::filesystem::remove(storePath());
        auto s = SettingsStore::open(storePath());
        engine::store_test::RawDatabase rival(storePath());
        // Takes SQLite's write lock at once without changing anything, so the store's commits fail
        // until the ROLLBACK.
        rival.exec("BEGIN IMMEDIATE");
        s->setInt("TotalEarning", 800);
        s->setInt("Vehicle", 2);
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (c.saved) {
                rival.exec("ROLLBACK");
            }
        });
        EXPECT_EQ(StoreCommitSystem::commitAtQuit(*s, 1.0), c.saved);
        // The thread uses `rival` and `c` by reference, so it must end before this thread touches
        // `rival` again.
        release.join();
        if (!c.saved) {
            EXPECT_TRUE(engine::Log::contains(
                "could not save at quit; lost the changes to 'TotalEarning', 'Vehicle'"));
            rival.exec("ROLLBACK");
            // The failed quit save leaves the changes pending, so with the lock gone this commit
            // writes them and the check below holds in both cases.
            s->commit();
        }
        s.reset();
        EXPECT_EQ(SettingsStore::open(storePath())->getInt("TotalEarning"), 800);
    }
}

// The value under `key` as another connection reads the file, or -1.
int storedInt(engine::store_test::RawDatabase& db, const char* key) {
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db.handle(), "SELECT value FROM settings WHERE key = ?1", -1, &stmt,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            value = sqlite3_column_int(stmt, 0);
        }
    }
    // Also ends the read that a returned row leaves open, so a later call sees what was committed
    // since.
    sqlite3_finalize(stmt);
    return value;
}

class BackgroundCommit : public engine::store_test::StoreTest {};

// A save that failed once waits out its back-off on the game clock, which stops in the
// background, where the app may be ended at any moment.
TEST_F(BackgroundCommit, WhatIsPendingReachesTheFileBeforeTheAppIsAway) {
    engine::Engine eng;
    StoreCommitSystem commit;
    eng.addSystem(&commit);
    auto s = SettingsStore::open(storePath());
    engine::Settings::use(s.get());
    engine::store_test::RawDatabase other(storePath());
    // Changes a value during the background event itself; 3 is missing from the file if the save
    // runs before this listener.
    engine::Subscription leaving =
        engine::Lifecycle::onBackground.subscribe([] { engine::Settings::setInt("Vehicle", 3); });

    other.exec("BEGIN IMMEDIATE");
    engine::Settings::setInt("TotalEarning", 400);
    eng.frame(1.0 / 60.0);
    // The lock is free again, but no further frame runs, so only entering the background can write
    // the 400.
    other.exec("ROLLBACK");
    ASSERT_EQ(storedInt(other, "TotalEarning"), -1) << "the first save was to fail";

    engine::Lifecycle::enterBackground();
    EXPECT_EQ(storedInt(other, "TotalEarning"), 400);
    EXPECT_EQ(storedInt(other, "Vehicle"), 3);
    engine::Lifecycle::enterForeground();
    // Settings was given a bare pointer to the store, which is destroyed when the test returns.
    engine::Settings::use(nullptr);
}

}  // namespace
}  // namespace app

/*
 * Damages, blocks or fills up real store files and checks what the backups make of it. Most tests
 * commit an amount under TotalEarning, run the copy to its end with takeBackup, then read the
 * amount back through cashIn or a reopened store. Time is a plain number of seconds handed to
 * backupIfDue, so intervals pass without waiting. Backup 1 is the newest, and higher numbers are
 * older.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "tests/engine/store/scratch_disk.h"
#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::errorLines;
using store_test::RawDatabase;
using store_test::readBytes;
using store_test::sameBytes;
using store_test::withSuffix;
using store_test::writeBytes;
using Kind = SettingsStore::Recovery::Kind;

// It lacks the header a SQLite file starts with, so it cannot open as a database, and its bytes
// can be compared later to prove that a damaged file was kept unchanged.
const std::string kGarbage(3000, 'x');

std::filesystem::path backupOf(const std::filesystem::path& file, int n) {
    return withSuffix(file, (".bak-" + std::to_string(n)).c_str());
}

// Runs the frame-by-frame copy to its end, as the end-of-frame system does; frames take real
// time, in which the copy's last part finishes off the frame.
void takeBackup(SettingsStore& s, double now) {
    s.backupIfDue(now);
    // The frame limit turns a copy that never ends into a failed expectation instead of a hung
    // test.
    for (int frame = 0; s.backingUp() && frame < 5000; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s.backupIfDue(now);
    }
    EXPECT_FALSE(s.backingUp());
}

// TotalEarning as a backup holds it, read without touching the file.
int cashIn(const std::filesystem::path& backup) {
    RawDatabase db(backup);
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the query fails or finds no row, so a missing amount cannot pass for a real
    // one.
    int cash = -1;
    if (sqlite3_prepare_v2(db.handle(), "SELECT value FROM settings WHERE key='TotalEarning'", -1,
                           &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        cash = sqlite3_column_int(stmt, 0);
    }
    // Finalizing a null statement is a no-op in SQLite, so this also holds when the prepare
    // failed.
    sqlite3_finalize(stmt);
    return cash;
}

using StoreBackups = store_test::StoreTest;

TEST_F(StoreBackups, DamageAtStartRestoresTheNewestGoodBackup) {
    enum class Slot { Missing, Damaged, Good };
    struct Case {
        const char* name;
        std::vector<Slot> slots;  // bak-1 to bak-3; a good bak-N holds 1000 - N * 100
        Kind kind;
        int restored;  // which backup, 0 for none
    };
    const Case cases[] = {
        {"good backups", {Slot::Good, Slot::Good, Slot::Good}, Kind::Restored, 1},
        {"damaged newest", {Slot::Damaged, Slot::Good, Slot::Good}, Kind::Restored, 2},
        {"only the oldest good", {Slot::Damaged, Slot::Missing, Slot::Good}, Kind::Restored, 3},
        {"all damaged", {Slot::Damaged, Slot::Damaged, Slot::Damaged}, Kind::Fresh, 0},
        {"no backups", {Slot::Missing, Slot::Missing, Slot::Missing}, Kind::Fresh, 0},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearCapture();
        // A directory per case keeps backups and moved-aside files of one case from shifting the
        // numbers in the next.
        const std::filesystem::path caseDir = dir() / std::to_string(++caseNumber);
        const std::filesystem::path file = caseDir / "progress.db";
        std::filesystem::create_directories(caseDir);
        for (int n = 1; n <= 3; ++n) {
            const Slot slot = c.slots[static_cast<size_t>(n - 1)];
            if (slot == Slot::Damaged) {
                writeBytes(backupOf(file, n), kGarbage);
            } else if (slot == Slot::Good) {
                // Each good backup comes from a real store in its own directory, so making it does
                // not roll the slots under test. Slot 2, for example, holds 1000 - 2 * 100 = 800.
                const std::filesystem::path source = caseDir / ("source" + std::to_string(n));
                auto s = SettingsStore::open(source / "progress.db");
                s->setInt("TotalEarning", 1000 - n * 100);
                ASSERT_TRUE(s->commit());
                takeBackup(*s, 0.0);
                std::filesystem::copy_file(backupOf(source / "progress.db", 1), backupOf(file, n));
            }
        }
        writeBytes(file, kGarbage);

        {
            auto s = SettingsStore::open(file);
            EXPECT_EQ(s->recovery().kind, c.kind);
            EXPECT_TRUE(sameBytes(readBytes(withSuffix(file, ".corrupt-1")), kGarbage));
            // With the newest damaged, backup 2 is restored and gives 800; a fresh store has no
            // such key and reads 0.
            EXPECT_EQ(s->getInt("TotalEarning"), c.restored == 0 ? 0 : 1000 - c.restored * 100);
            if (c.restored != 0) {
                EXPECT_EQ(s->recovery().backup, backupOf(file, c.restored));
                EXPECT_GT(s->recovery().takenAt, 0);
                EXPECT_TRUE(Log::contains("restored the newest good backup " +
                                          backupOf(file, c.restored).string()));
            }
            // Damaged backups are kept, out of the way of later ones.
            for (int n = 1; n <= 3; ++n) {
                if (c.slots[static_cast<size_t>(n - 1)] == Slot::Damaged) {
                    EXPECT_TRUE(
                        sameBytes(readBytes(withSuffix(backupOf(file, n), ".corrupt-1")), kGarbage))
                        << n;
                }
            }
            // The recovered store must be fully usable: a new amount is committed, and the next
            // open finds nothing left to recover.
            s->setInt("TotalEarning", 5000);
            EXPECT_TRUE(s->commit());
        }
        auto again = SettingsStore::open(file);
        EXPECT_EQ(again->recovery().kind, Kind::None);
        EXPECT_EQ(again->getInt("TotalEarning"), 5000);
    }
}

// One bit flipped in a key leaves the rows readable and out of key order; every later write of
// that key would add a second row.
TEST_F(StoreBackups, AFlippedBitInAKeyIsFoundAndTheBackupRestored) {
    {
        auto s = SettingsStore::open(storePath());
        s->setInt("OriginalX", 1280);
        s->setInt("OriginalY", 720);
        s->setInt("TotalEarning", 700);
        ASSERT_TRUE(s->commit());
        takeBackup(*s, 0.0);
    }
    // The store is closed by now and its log checkpointed, so the file alone holds every row.
    std::string bytes = readBytes(storePath());
    const size_t at = bytes.find("OriginalY");
    ASSERT_NE(at, std::string::npos);
    // The key must occur once in the file, or the flip could hit one copy and leave another
    // intact.
    ASSERT_EQ(bytes.find("OriginalY", at + 1), std::string::npos);
    // 'O' and 'o' differ in a single bit. In byte order the new key belongs after TotalEarning,
    // yet it still sits before it.
    bytes[at] = 'o';
    writeBytes(storePath(), bytes);

    auto s = SettingsStore::open(storePath());
    EXPECT_EQ(s->recovery().kind, Kind::Restored);
    EXPECT_FALSE(s->movedAsideTo().empty());
    EXPECT_EQ(s->getInt("TotalEarning"), 700);
    EXPECT_EQ(s->getInt("OriginalY"), 720);
    EXPECT_FALSE(s->hasKey("originalY"));
}

// A table without its primary key can hold a key twice; which copy is current is unknown.
TEST_F(StoreBackups, AKeySeenTwiceIsDamage) {
    {
        RawDatabase db(storePath());
        db.exec(
            "PRAGMA application_id=1399615344; PRAGMA user_version=1;"
            "CREATE TABLE settings(key TEXT NOT NULL, value NOT NULL);"
            "INSERT INTO settings VALUES('TotalEarning', 900), ('TotalEarning', 100);");
    }
    auto s = SettingsStore::open(storePath());
    // There is no backup to fall back on, so the store starts empty instead of picking 900 or 100.
    EXPECT_EQ(s->recovery().kind, Kind::Fresh);
    EXPECT_FALSE(s->movedAsideTo().empty());
    ASSERT_FALSE(errorLines().empty());
    EXPECT_NE(errorLines().front().find("key 'TotalEarning' appears twice"), std::string::npos);
}

TEST_F(StoreBackups, BackupsRollAtStartAndEveryIntervalOnly) {
    auto s = SettingsStore::open(storePath());
    // Amounts 1 to 4 are backed up at 0, 1, 2 and 3 intervals. Each backup pushes the older ones
    // up a number, so the three slots end with 4, 3 and 2, and the 1 drops out.
    for (int cash = 1; cash <= 4; ++cash) {
        s->setInt("TotalEarning", cash);
        ASSERT_TRUE(s->commit());
        const double now = (cash - 1) * SettingsStore::kBackupIntervalSeconds;
        if (cash > 1) {
            // One second short of the interval must not start a copy.
            s->backupIfDue(now - 1.0);
            EXPECT_FALSE(s->backingUp()) << "before the interval, at cash " << cash;
        }
        takeBackup(*s, now);
    }
    EXPECT_EQ(cashIn(backupOf(storePath(), 1)), 4);
    EXPECT_EQ(cashIn(backupOf(storePath(), 2)), 3);
    EXPECT_EQ(cashIn(backupOf(storePath(), 3)), 2);
    EXPECT_FALSE(std::filesystem::exists(backupOf(storePath(), 4)));
    EXPECT_FALSE(std::filesystem::exists(withSuffix(storePath(), ".bak-new")));
    EXPECT_TRUE(errorLines().empty());
}

// Commits made while a copy is under way reach the copy too.
TEST_F(StoreBackups, ACommitDuringACopyReachesIt) {
    auto s = SettingsStore::open(storePath());
    // Twelve texts of 3000 characters come to 36000 bytes, enough that the first call cannot
    // finish the copy.
    for (int i = 0; i < 12; ++i) {
        s->setString("note" + std::to_string(i), std::string(3000, 'n'));
    }
    ASSERT_TRUE(s->commit());
    s->backupIfDue(0.0);
    ASSERT_TRUE(s->backingUp()) << "the copy is meant to take several frames";
    // The copy has started and is not finished, so this amount was not in the store when it began.
    s->setInt("TotalEarning", 4242);
    ASSERT_TRUE(s->commit());
    takeBackup(*s, 0.0);
    EXPECT_EQ(cashIn(backupOf(storePath(), 1)), 4242);
}

TEST_F(StoreBackups, AStoreThatCannotBeWrittenTakesNone) {
    {
        auto s = SettingsStore::open(storePath());
        s->setInt("TotalEarning", 10);
    }
    RawDatabase rival(storePath());
    // BEGIN IMMEDIATE takes SQLite's write lock at once: the store can still open and read, but
    // its commits fail until the rollback.
    rival.exec("BEGIN IMMEDIATE");
    auto s = SettingsStore::open(storePath());
    s->setInt("TotalEarning", 20);
    EXPECT_FALSE(s->commit());
    // Time 0 would start a backup in a healthy store; the failed commit is what holds it back.
    s->backupIfDue(0.0);
    EXPECT_FALSE(s->backingUp());
    EXPECT_FALSE(std::filesystem::exists(backupOf(storePath(), 1)));
    rival.exec("ROLLBACK");
}

// A full disk fails the copy, never play: values and the older backup stay as they were.
TEST_F(StoreBackups, AFailedBackupLosesNothing) {
    store_test::ScratchDisk disk(dir() / "disk", 256 * 1024);
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    const std::filesystem::path file = disk.dir() / "progress.db";
    auto s = SettingsStore::open(file);
    s->setInt("TotalEarning", 300);
    ASSERT_TRUE(s->commit());
    takeBackup(*s, 0.0);
    const std::string firstBackup = readBytes(backupOf(file, 1));

    s->setInt("TotalEarning", 600);
    // Committed before the disk fills, so only the copy meets the lack of space.
    ASSERT_TRUE(s->commit());
    disk.fill();
    Log::clearCapture();
    // takeBackup also checks that the failed copy has ended and does not stay under way.
    takeBackup(*s, SettingsStore::kBackupIntervalSeconds);
    EXPECT_TRUE(Log::contains("cannot take a backup"));
    // A failed backup is logged, but not as an error.
    EXPECT_TRUE(errorLines().empty());
    EXPECT_TRUE(sameBytes(readBytes(backupOf(file, 1)), firstBackup));
    EXPECT_FALSE(std::filesystem::exists(withSuffix(file, ".bak-new")));
    EXPECT_EQ(s->getInt("TotalEarning"), 600);

    disk.makeRoom();
    s->setInt("TotalEarning", 900);
    EXPECT_TRUE(s->commit());
    // A whole interval after the failed attempt the next backup is due, and with room again it
    // replaces the old amount.
    takeBackup(*s, 2 * SettingsStore::kBackupIntervalSeconds);
    s.reset();
    EXPECT_EQ(cashIn(backupOf(file, 1)), 900);
    EXPECT_EQ(SettingsStore::open(file)->getInt("TotalEarning"), 900);
}

}  // namespace
}  // namespace engine

/*
 * Takes away the store's ability to write, by a read-only or full scratch disk or a rival's write
 * lock, and then gives it back. During the outage, reads must serve the newest values, changes
 * must stay pending and the log must gain one warning and no error. Afterwards one commit must
 * save all that was kept, which a reopened store confirms. The last test covers how a data
 * directory is accepted, created or refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "tests/engine/store/scratch_disk.h"
#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::errorLines;
using store_test::expectHolds;
using store_test::readBytes;
using store_test::ScratchDisk;
using store_test::withSuffix;

// Room for the store and its log in normal use, yet small enough to fill quickly.
constexpr size_t kDiskBytes = 512 * 1024;

// Texts of the captured log lines of one level, in the order they were logged.
std::vector<std::string> linesOf(LogLevel level) {
    std::vector<std::string> lines;
    for (const LogEntry& e : Log::entries()) {
        if (e.level == level) {
            lines.push_back(e.text);
        }
    }
    return lines;
}

class StoreUnwritable : public store_test::StoreTest {
protected:
    // A valid save, closed cleanly, as the game leaves it.
    void writeSave(const std::filesystem::path& file) {
        // The store closes when the function returns, so the file then holds the whole save and
        // its bytes can be compared later.
        auto s = SettingsStore::open(file);
        s->setInt("TotalEarning", 1234);
        s->setInt("UnlockedLevel", 3);
        s->setFloat("volume", 0.25f);
        // A numeric key and a text that begins with a number must both come back as text.
        s->setString("1", "1 0");
        ASSERT_TRUE(s->commit());
    }
    void expectSave(const SettingsStore& s) {
        expectHolds(s, "TotalEarning", 1234);
        expectHolds(s, "UnlockedLevel", 3);
        expectHolds(s, "volume", 0.25f);
        expectHolds(s, "1", std::string("1 0"));
    }
};

// Each way a valid save can become impossible to write at start, and the way back.
TEST_F(StoreUnwritable, AValidSaveIsPlayedUntouchedAndSavedOnceItCanBe) {
    struct Case {
        const char* name;
        std::function<bool(ScratchDisk&)> block;
        std::function<bool(ScratchDisk&)> unblock;
    };
    const Case cases[] = {
        {"read-only file system", [](ScratchDisk& d) { return d.setReadOnly(true); },
         [](ScratchDisk& d) { return d.setReadOnly(false); }},
        {"full disk",
         [](ScratchDisk& d) {
             d.fill();
             return true;
         },
         [](ScratchDisk& d) {
             d.makeRoom();
             return true;
         }},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the stores in this loop, so they close before the disk is unmounted.
        ScratchDisk disk(dir() / std::to_string(++caseNumber), kDiskBytes);
        if (!disk.error().empty()) {
            GTEST_SKIP() << disk.error();
        }
        const std::filesystem::path file = disk.dir() / "progress.db";
        writeSave(file);
        const std::string saved = readBytes(file);
        ASSERT_TRUE(c.block(disk));
        // Drops the lines from writing the save, so the warning count covers only the blocked
        // store.
        Log::clearCapture();

        auto s = SettingsStore::open(file);
        expectSave(*s);
        EXPECT_EQ(s->file(), file);
        EXPECT_TRUE(s->movedAsideTo().empty());
        EXPECT_FALSE(s->saving());
        // The stop is counted at open, before any commit has been tried.
        EXPECT_EQ(s->savingStops(), 1);

        s->setInt("TotalEarning", 1634);
        s->setInt("wincount", 1);
        // Repeated failures must neither lose the two changes nor add to the single warning.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(s->commit());
        }
        EXPECT_EQ(s->pendingCount(), 2u);
        EXPECT_EQ(s->getInt("TotalEarning"), 1634);
        EXPECT_TRUE(errorLines().empty());
        const std::vector<std::string> warnings = linesOf(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        // rfind with position 0 matches only at the start, so this checks how the line begins.
        EXPECT_EQ(warnings[0].rfind("[engine] settings store " + file.string(), 0), 0u)
            << warnings[0];
        EXPECT_TRUE(store_test::sameBytes(readBytes(file), saved));
        EXPECT_FALSE(std::filesystem::exists(withSuffix(file, ".corrupt-1")));

        ASSERT_TRUE(c.unblock(disk));
        s->setString("Vehicle", "jeep");
        EXPECT_TRUE(s->commit());
        EXPECT_TRUE(s->saving());
        EXPECT_EQ(s->pendingCount(), 0u);
        // TotalEarning and wincount from the outage plus Vehicle make the 3 saved changes.
        EXPECT_EQ(Log::count("can be written again; saved 3 changes"), 1u);
        s.reset();

        auto reopened = SettingsStore::open(file);
        EXPECT_TRUE(reopened->saving());
        expectHolds(*reopened, "TotalEarning", 1634);
        expectHolds(*reopened, "wincount", 1);
        expectHolds(*reopened, "Vehicle", std::string("jeep"));
        expectHolds(*reopened, "UnlockedLevel", 3);
        expectHolds(*reopened, "volume", 0.25f);
    }
}

TEST_F(StoreUnwritable, NoFileInAReadOnlyPlaceStartsEmptyAndIsMadeLater) {
    ScratchDisk disk(dir() / "disk", kDiskBytes);
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    const std::filesystem::path file = disk.dir() / "progress.db";
    // Made read-only before the first open, so no store file exists yet.
    ASSERT_TRUE(disk.setReadOnly(true));

    auto s = SettingsStore::open(file);
    EXPECT_FALSE(s->saving());
    EXPECT_FALSE(s->hasKey("TotalEarning"));
    s->setInt("TotalEarning", 100);
    EXPECT_FALSE(s->commit());
    EXPECT_FALSE(std::filesystem::exists(file));

    ASSERT_TRUE(disk.setReadOnly(false));
    // The same store object creates the file with this commit; no reopening is needed.
    EXPECT_TRUE(s->commit());
    s.reset();
    EXPECT_EQ(SettingsStore::open(file)->getInt("TotalEarning"), 100);
}

TEST_F(StoreUnwritable, ADiskFillingUpInPlayKeepsChangesUntilThereIsRoom) {
    ScratchDisk disk(dir() / "disk", kDiskBytes);
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    const std::filesystem::path file = disk.dir() / "progress.db";
    auto s = SettingsStore::open(file);
    s->setInt("TotalEarning", 100);
    ASSERT_TRUE(s->commit());
    EXPECT_EQ(s->savingStops(), 0);

    // The second round shows that a recovery resets the state: a new outage gets its own warning
    // and raises the stop count to 2.
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE("outage " + std::to_string(outage));
        Log::clearCapture();
        disk.fill();
        // Large enough to need pages the disk no longer has.
        for (int i = 0; i < 8; ++i) {
            s->setString("note" + std::to_string(outage) + "-" + std::to_string(i),
                         std::string(4000, 'n'));
        }
        // Gives 500 in the first outage and 900 in the second, the amount expected after
        // reopening.
        s->setInt("TotalEarning", 100 + outage * 400);
        EXPECT_FALSE(s->commit());
        EXPECT_FALSE(s->commit());
        EXPECT_FALSE(s->saving());
        EXPECT_EQ(s->savingStops(), outage);
        EXPECT_EQ(linesOf(LogLevel::Warning).size(), 1u);
        EXPECT_TRUE(errorLines().empty());
        // Eight notes and the amount make 9. The second round has 9 again because the first
        // round's changes were saved.
        EXPECT_EQ(s->pendingCount(), 9u);

        disk.makeRoom();
        EXPECT_TRUE(s->commit());
        EXPECT_TRUE(s->saving());
    }
    s.reset();
    auto reopened = SettingsStore::open(file);
    EXPECT_EQ(reopened->getInt("TotalEarning"), 900);
    EXPECT_EQ(reopened->getString("note1-7"), std::string(4000, 'n'));
    EXPECT_EQ(reopened->getString("note2-0"), std::string(4000, 'n'));
}

// A rival holding the write lock makes every commit fail until it lets go, which shows when the
// end-of-frame commit tries again.
TEST_F(StoreUnwritable, FrameCommitsBackOffWhileSavingFails) {
    // Opened before the rival takes the lock, so the first failure is the commit at time 0.
    auto s = SettingsStore::open(storePath());
    auto rival = std::make_unique<store_test::RawDatabase>(storePath());
    rival->exec("BEGIN IMMEDIATE");
    s->setInt("coins", 1);

    // Failed attempts at 0, then 1, 3, 7, 15, 31 s; from there every 30 s.
    const double attempts[] = {0, 1, 3, 7, 15, 31, 61, 91};
    // The waits double, 1, 2, 4, 8 and 16 s, and then stay at 30 s instead of growing to 32.
    for (const double at : attempts) {
        SCOPED_TRACE(at);
        EXPECT_FALSE(s->commitIfDue(at));
    }
    rival->exec("ROLLBACK");
    rival.reset();
    // The lock is already free, so false here means that no attempt was made: the last one was at
    // 91, and the next is due at 121.
    EXPECT_FALSE(s->commitIfDue(120.9));
    EXPECT_EQ(s->pendingCount(), 1u);
    EXPECT_TRUE(s->commitIfDue(121));
    EXPECT_EQ(s->pendingCount(), 0u);
    EXPECT_EQ(linesOf(LogLevel::Warning).size(), 1u);

    // Saving again, the next change is written in its own frame.
    s->setInt("coins", 2);
    // Only 0.1 s after the last commit, which shows that success cleared the wait.
    EXPECT_TRUE(s->commitIfDue(121.1));
    s.reset();
    EXPECT_EQ(SettingsStore::open(storePath())->getInt("coins"), 2);
}

TEST(PrepareDataDir, AcceptsOrCreatesDirectoriesAndNamesWhyNot) {
    store_test::TempDir temp;
    const std::filesystem::path d = temp.path();
    store_test::writeBytes(d / "file", "x");
    struct Case {
        std::filesystem::path dir;
        // The start of the expected reason; an empty text means the directory is accepted.
        const char* why;
    };
    const Case cases[] = {
        {d, ""},
        {d / "new" / "deeper", ""},
        {d / "file", "it is not a directory"},
        {d / "file" / "below", "cannot create it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const std::string why = prepareDataDir(c.dir);
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why);
        // Every text starts with an empty one, so the comparison above cannot notice an unexpected
        // refusal; this one does.
        EXPECT_EQ(why.empty(), std::string(c.why).empty()) << why;
        if (why.empty()) {
            // Accepted means usable at once, including "new/deeper", where two missing levels had
            // to be created.
            EXPECT_TRUE(std::filesystem::is_directory(c.dir));
        }
    }
}

}  // namespace
}  // namespace engine

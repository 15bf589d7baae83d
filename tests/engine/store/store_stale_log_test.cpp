#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/store/settings_store.h"
#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::errorLines;
using store_test::readBytes;
using store_test::sameBytes;
using store_test::withSuffix;
using store_test::writeBytes;
using Kind = SettingsStore::Recovery::Kind;

using StoreStaleLog = store_test::StoreTest;

void commitCash(SettingsStore& s, int cash) {
    s.setInt("TotalEarning", cash);
    ASSERT_TRUE(s.commit());
}

// An older session's log put back beside a file that has since been checkpointed.
TEST_F(StoreStaleLog, AnOlderLogIsSetAsideAndTheFileKeptAsLastSaved) {
    const std::filesystem::path wal = withSuffix(storePath(), "-wal");
    std::string staleLog;
    {
        auto s = SettingsStore::open(storePath());
        commitCash(*s, 100);
        commitCash(*s, 200);
        staleLog = readBytes(wal);
        commitCash(*s, 300);
    }
    ASSERT_FALSE(std::filesystem::exists(wal)) << "closing checkpoints the log";
    writeBytes(wal, staleLog);

    {
        auto s = SettingsStore::open(storePath());
        EXPECT_EQ(s->getInt("TotalEarning"), 300);
        EXPECT_EQ(s->recovery().kind, Kind::LogSetAside);
        const std::filesystem::path aside = withSuffix(storePath(), ".corrupt-1-wal");
        EXPECT_EQ(s->movedAsideTo(), aside);
        EXPECT_TRUE(sameBytes(readBytes(aside), staleLog)) << "the old log is kept, never deleted";
        ASSERT_EQ(errorLines().size(), 1u);
        EXPECT_NE(errorLines()[0].find(storePath().string()), std::string::npos);
        EXPECT_NE(errorLines()[0].find(aside.string()), std::string::npos);
        commitCash(*s, 400);
    }
    auto s = SettingsStore::open(storePath());
    EXPECT_EQ(s->getInt("TotalEarning"), 400);
    EXPECT_EQ(s->recovery().kind, Kind::None);
}

// What a killed process leaves: a log ahead of its file, which holds the newest commits.
TEST_F(StoreStaleLog, ALogAheadOfTheFileIsReplayed) {
    const std::filesystem::path copy = dir() / "copy" / "progress.db";
    std::filesystem::create_directories(copy.parent_path());
    {
        auto s = SettingsStore::open(storePath());
        for (int cash = 100; cash <= 500; cash += 100) {
            commitCash(*s, cash);
        }
        ASSERT_TRUE(std::filesystem::exists(withSuffix(storePath(), "-wal")));
        for (const char* suffix : {"", "-wal"}) {
            writeBytes(withSuffix(copy, suffix), readBytes(withSuffix(storePath(), suffix)));
        }
    }
    auto s = SettingsStore::open(copy);
    EXPECT_EQ(s->getInt("TotalEarning"), 500);
    EXPECT_EQ(s->recovery().kind, Kind::None);
    EXPECT_TRUE(errorLines().empty());
}

// A damaged file takes its log with it, so the restored backup never has the old log replayed
// over it. Enough keys fill several pages that a cash commit's log does not cover.
TEST_F(StoreStaleLog, ARestoredBackupGetsNoOldLog) {
    const std::filesystem::path wal = withSuffix(storePath(), "-wal");
    std::string log;
    {
        auto s = SettingsStore::open(storePath());
        for (int i = 0; i < 400; ++i) {
            s->setString("k" + std::to_string(1000 + i), std::string(50, 'v'));
        }
        commitCash(*s, 100);
    }
    {
        auto s = SettingsStore::open(storePath());
        s->backupIfDue(0.0);
        while (s->backingUp()) {
            s->backupIfDue(0.0);
        }
        commitCash(*s, 200);
        log = readBytes(wal);
        // Killed here: the file as it stands, the log beside it.
        std::string file = readBytes(storePath());
        ASSERT_GT(file.size(), 4u * 4096u);
        file.replace(file.size() - 4096, 4096, std::string(4096, 'x'));
        writeBytes(withSuffix(storePath(), ".damaged"), file);
    }
    std::filesystem::rename(withSuffix(storePath(), ".damaged"), storePath());
    writeBytes(wal, log);

    auto s = SettingsStore::open(storePath());
    EXPECT_EQ(s->recovery().kind, Kind::Restored);
    EXPECT_EQ(s->getInt("TotalEarning"), 100);
    EXPECT_EQ(s->getString("k1399"), std::string(50, 'v'));
    EXPECT_TRUE(sameBytes(readBytes(withSuffix(storePath(), ".corrupt-1-wal")), log));
}

}  // namespace
}  // namespace engine

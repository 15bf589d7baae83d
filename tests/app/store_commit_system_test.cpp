#include "app/store_commit_system.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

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
        std::filesystem::remove(storePath());
        auto s = SettingsStore::open(storePath());
        engine::store_test::RawDatabase rival(storePath());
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
        release.join();
        if (!c.saved) {
            EXPECT_TRUE(engine::Log::contains(
                "could not save at quit; lost the changes to 'TotalEarning', 'Vehicle'"));
            rival.exec("ROLLBACK");
            s->commit();
        }
        s.reset();
        EXPECT_EQ(SettingsStore::open(storePath())->getInt("TotalEarning"), 800);
    }
}

}  // namespace
}  // namespace app

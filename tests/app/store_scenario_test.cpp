// The game on save data it cannot write, and data directories it cannot use.
#include <gtest/gtest.h>

#include "engine/store/settings_store.h"
#include "run_game.h"
#include "tests/engine/store/scratch_disk.h"

namespace {

using namespace testing_support;

class StoreScenario : public ScriptedRun {};

TEST_F(StoreScenario, AReadOnlySaveIsPlayedAndThePlayerIsToldOnce) {
    engine::store_test::ScratchDisk disk(dir / "data", 512 * 1024);
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    const auto file = disk.dir() / engine::kStoreFileName;
    {
        auto save = engine::SettingsStore::open(file);
        save->setInt("TotalEarning", 1234);
        save->setInt("UnlockedLevel", 3);
        ASSERT_TRUE(save->commit());
    }
    const std::string saved = readFile(file);
    ASSERT_TRUE(disk.setReadOnly(true));

    // The menu writes its opening count at once, so commits fail and retry throughout.
    const GameRun run = play(R"(expect int TotalEarning 1234
expect int UnlockedLevel 3
frames 2
expect active Notice true
expect text /Notice/Panel/Text "Progress can't be saved right now"
click op:MainMenu.Play
wait 2
expect text field:VehicleSelection.totalEarningTxt " $ 1234"
wait 10
expect log "cannot be written" 1
)",
                             {"--scene", "MainMenu"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readFile(file), saved);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".corrupt-1"));
}

// A garbage save beside the backup the game took at its last start: the progress comes back and
// the player is told once, in the main menu rather than over the boot and splash screens.
TEST_F(StoreScenario, AGarbageSaveIsRestoredFromTheBackupAndThePlayerTold) {
    const auto file = dir / "data" / engine::kStoreFileName;
    GameRun run = play("set int TotalEarning 1001\nframes 3\n", {"--scene", "MainMenu"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = play("frames 3\n", {"--scene", "MainMenu"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(std::filesystem::exists(file.string() + ".bak-1"));
    writeFile(file, std::string(5000, '?'));

    run = play(R"(expect int TotalEarning 1001
frames 2
expect log "Your save was damaged" 0
wait 8
expect scene MainMenu
frames 2
expect active Notice true
expect log "Your save was damaged, so progress was restored from " 1
wait 20
expect log "Your save was damaged" 1
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("restored the newest good backup " + file.string() + ".bak-1"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(file.string() + ".corrupt-1"), std::string(5000, '?'));
}

TEST_F(StoreScenario, ADataDirThatCannotHoldTheStoreIsRefusedByName) {
    writeFile(dir / "file", "x");
    struct Case {
        std::filesystem::path dataDir;
        const char* mentions;
    };
    const Case cases[] = {
        {dir / "file", "it is not a directory"},
        {dir / "file" / "below", "cannot create it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir);
        const GameRun run = runGame(
            {"--headless", "--render", "null", "--frames", "3", "--data-dir", c.dataDir.string()},
            dir);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("--data-dir " + c.dataDir.string() + ": " + c.mentions),
                  std::string::npos)
            << run.output;
    }
    EXPECT_EQ(readFile(dir / "file"), "x");
}

}  // namespace

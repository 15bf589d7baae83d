// A game whose engine is destroyed and made again in the same process (a phone's activity
// recreated while the library stays loaded) must play exactly as a fresh process does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "tests/app/run_game.h"

namespace {

using testing_support::freshDir;
using testing_support::readFile;
using testing_support::runGame;
using testing_support::writeFile;

// Boot, the menus with their stored first-run values, then level 1 climbing for a few seconds.
constexpr const char* kScript = R"(expect scene Boot
wait 4.7
expect scene MainMenu
expect int ShowRateDialog 2
click op:MainMenu.Play
wait 2.6
expect int Vehicle1 1
click op:VehicleSelection.NextBtnFun
wait 2.6
expect int UnlockedLevel 1
click op:Levelselection.LoadLevel(1)
wait 1
expect scene GamePlay3a
frames 20
click op:GamePlay.okObjective
key down Up
wait 2
key up Up
)";

std::vector<std::string> argsFor(const std::filesystem::path& dir, const std::string& run) {
    return {"--headless", "--render", "null",
            // Coarse steps keep four runs short; every run takes the same ones.
            "--fixed-dt", "0.05", "--data-dir", (dir / ("data-" + run)).string(), "--script",
            (dir / "script.txt").string(), "--log", (dir / ("log-" + run + ".txt")).string()};
}

TEST(EngineRestartTest, TwoEnginesInOneProcessLogAsTwoProcesses) {
    const std::filesystem::path dir = freshDir("engine-restart");
    writeFile(dir / "script.txt", kScript);

    ASSERT_EQ(app::runGame(argsFor(dir, "in-1"), SLOPESTER_EXE), 0);
    ASSERT_EQ(app::runGame(argsFor(dir, "in-2"), SLOPESTER_EXE), 0);
    ASSERT_EQ(runGame(argsFor(dir, "out-1"), dir).exitCode, 0);
    ASSERT_EQ(runGame(argsFor(dir, "out-2"), dir).exitCode, 0);

    const std::string separate = readFile(dir / "log-out-1.txt");
    ASSERT_NE(separate.find("GamePlay3a"), std::string::npos) << separate;
    EXPECT_EQ(readFile(dir / "log-out-2.txt"), separate) << "separate processes differ";
    EXPECT_EQ(readFile(dir / "log-in-1.txt"), separate) << "the first engine";
    EXPECT_EQ(readFile(dir / "log-in-2.txt"), separate)
        << "the second engine kept state from the first";
    std::filesystem::remove_all(dir);
}

}  // namespace

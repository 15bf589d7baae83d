// A phone may take the GL context from the game at any moment, most often in the background. The
// real executable plays the same run twice on GL, once losing its context before each picture;
// every picture must come out as it does without the loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "run_game.h"
#include "screenshot_file.h"

namespace {

using namespace testing_support;

// LOSE marks where the context goes; the run without the loss drops those lines.
constexpr const char* kScript = R"(expect scene Boot
wait 5.2
expect scene MainMenu
frames 30
screenshot menu-before.png
LOSE
frames 1
screenshot menu.png
click op:MainMenu.Play
wait 2.6
frames 20
LOSE
frames 1
screenshot garage.png
click op:VehicleSelection.NextBtnFun
wait 2.6
click op:Levelselection.LoadLevel(1)
wait 1
expect scene GamePlay3a
frames 20
click op:GamePlay.okObjective
key down Up
wait 2
LOSE
frames 1
screenshot driving.png
background
LOSE
foreground
frames 1
screenshot driving-paused.png
quit
)";

std::filesystem::path play(const std::filesystem::path& dir, const std::string& name,
                           bool loseContext) {
    const std::string script =
        std::regex_replace(kScript, std::regex("LOSE\n"), loseContext ? "lose-context\n" : "");
    const auto runDir = dir / name;
    std::filesystem::create_directories(runDir);
    writeFile(runDir / "script.txt", script);
    auto run = runGame({"--headless", "--data-dir", (runDir / "data").string(), "--script",
                        (runDir / "script.txt").string(), "--screenshot-dir", runDir.string()},
                       runDir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return runDir;
}

TEST(LostContext, EveryPictureAfterALossLooksAsWithoutIt) {
    const auto dir = freshDir("lost-context");
    const auto lost = play(dir, "lost", true);
    const auto kept = play(dir, "kept", false);
    ASSERT_FALSE(HasFailure());
    const std::string log = readFile(lost / "output.txt");
    size_t losses = 0;
    for (size_t at = log.find("GL context lost"); at != std::string::npos;
         at = log.find("GL context lost", at + 1)) {
        ++losses;
    }
    EXPECT_EQ(losses, 4u) << log;

    // Within a small tolerance: a channel may be off by 2/255 anywhere, by more in 0.1 % of the
    // pixels.
    constexpr int kTolerance = 2;
    const auto close = [](const Screenshot& a, const Screenshot& b, const std::string& what) {
        ASSERT_GT(a.width, 0) << what;
        const ScreenshotDiff diff = compareScreenshots(a, b, kTolerance);
        EXPECT_LE(diff.pixels, a.rgb.size() / 3 / 1000)
            << what << ": " << diff.pixels << " pixels differ, by up to " << diff.largest;
    };
    for (const char* shot : {"menu.png", "garage.png", "driving.png", "driving-paused.png"}) {
        close(loadScreenshot(lost / shot), loadScreenshot(kept / shot), shot);
    }
    // The menu stands still, so the frame after the loss is the frame before it.
    close(loadScreenshot(lost / "menu.png"), loadScreenshot(lost / "menu-before.png"),
          "the menu before and after the loss");
    std::filesystem::remove_all(dir);
}

}  // namespace

// A phone may take the GL context from the game at any moment, most often in the background. The
// real executable plays the same run twice on GL, once losing its context before each picture;
// every picture must come out as it does without the loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "run_game.h"
#include "screenshot_file.h"

namespace {

using namespace testing_support;

// LOSE marks where the context goes; the run without the loss drops those lines.
constexpr const char* kScript = R"(expect scene MainMenu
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
                           const char* script, bool loseContext,
                           std::vector<std::string> args = {}) {
    const auto runDir = dir / name;
    std::filesystem::create_directories(runDir);
    writeFile(runDir / "script.txt", std::regex_replace(script, std::regex("LOSE\n"),
                                                        loseContext ? "lose-context\n" : ""));
    args.insert(args.end(),
                {"--headless", "--data-dir", (runDir / "data").string(), "--script",
                 (runDir / "script.txt").string(), "--screenshot-dir", runDir.string()});
    auto run = runGame(args, runDir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return runDir;
}

// Within a small tolerance: a channel may be off by 2/255 anywhere, by more in 0.1 % of the
// pixels.
void expectClose(const std::filesystem::path& a, const std::filesystem::path& b) {
    const Screenshot first = loadScreenshot(a);
    ASSERT_GT(first.width, 0) << a;
    const ScreenshotDiff diff = compareScreenshots(first, loadScreenshot(b), 2);
    EXPECT_LE(diff.pixels, first.rgb.size() / 3 / 1000)
        << a << " against " << b << ": " << diff.pixels << " pixels differ, by up to "
        << diff.largest;
}

TEST(LostContext, EveryPictureAfterALossLooksAsWithoutIt) {
    const auto dir = freshDir("lost-context");
    // Straight into the menu (the splash has nothing of its own to lose), on a small screen.
    const std::vector<std::string> args = {"--scene", "MainMenu", "--width",
                                           "640",     "--height", "360"};
    const auto lost = play(dir, "lost", kScript, true, args);
    const auto kept = play(dir, "kept", kScript, false, args);
    ASSERT_FALSE(HasFailure());
    const std::string log = readFile(lost / "output.txt");
    size_t losses = 0;
    for (size_t at = log.find("GL context lost"); at != std::string::npos;
         at = log.find("GL context lost", at + 1)) {
        ++losses;
    }
    EXPECT_EQ(losses, 4u) << log;
    for (const char* shot : {"menu.png", "garage.png", "driving.png", "driving-paused.png"}) {
        expectClose(lost / shot, kept / shot);
    }
    // The menu stands still, so the frame after the loss is the frame before it.
    expectClose(lost / "menu.png", lost / "menu-before.png");
    std::filesystem::remove_all(dir);
}

TEST(LostContext, TheShowcaseComesBackWithItsProbeShadowsAndDecal) {
    // A probe captured every frame, the sun's shadows, a projector and image effects.
    constexpr const char* kShowcase = "frames 10\nLOSE\nframes 1\nscreenshot shot.png\nquit\n";
    const auto dir = freshDir("lost-context-showcase");
    const std::vector<std::string> args = {"--scene", "RenderDemo", "--width",
                                           "640",     "--height",   "360"};
    const auto lost = play(dir, "lost", kShowcase, true, args);
    const auto kept = play(dir, "kept", kShowcase, false, args);
    ASSERT_FALSE(HasFailure());
    expectClose(lost / "shot.png", kept / "shot.png");
    std::filesystem::remove_all(dir);
}

}  // namespace

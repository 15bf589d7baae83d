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

// The same script played twice on a small screen from `scene`: into dir/lost with the context
// lost at each LOSE line, into dir/kept without.
struct Runs {
    std::filesystem::path lost;
    std::filesystem::path kept;
};

Runs playTwice(const std::filesystem::path& dir, const char* scene, const char* script) {
    Runs runs{dir / "lost", dir / "kept"};
    for (const auto& runDir : {runs.lost, runs.kept}) {
        const bool lose = runDir == runs.lost;
        std::filesystem::create_directories(runDir);
        writeFile(runDir / "script.txt",
                  std::regex_replace(script, std::regex("LOSE\n"), lose ? "lose-context\n" : ""));
        auto run = runGame({"--scene", scene, "--width", "640", "--height", "360", "--headless",
                            "--data-dir", (runDir / "data").string(), "--script",
                            (runDir / "script.txt").string(), "--screenshot-dir", runDir.string()},
                           runDir);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
    return runs;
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
    // Straight into the menu: the splash has nothing of its own to lose.
    const auto [lost, kept] = playTwice(dir, "MainMenu", kScript);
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
    const auto [lost, kept] = playTwice(dir, "RenderDemo", kShowcase);
    ASSERT_FALSE(HasFailure());
    expectClose(lost / "shot.png", kept / "shot.png");
    std::filesystem::remove_all(dir);
}

}  // namespace

// Every screen of the game held upright at 720 x 1280, rendered on GL by the real executable.
// The screenshots stay in the folder named below, to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_game.h"
#include "screenshot_file.h"

namespace {

using namespace testing_support;

TEST(PortraitScreens, EveryScreenIsShotUprightAndEachShowsSomethingNew) {
    const auto dir = std::filesystem::temp_directory_path() / "slopester-portrait-screens";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto run = runGame({"--headless", "--data-dir", (dir / "data").string(), "--script",
                        SLOPESTER_SOURCE_DIR "/assets/scripts/portrait_tour.txt",
                        "--screenshot-dir", dir.string(), "--width", "720", "--height", "1280"},
                       dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const char* const screens[] = {
        "01-main-menu",      "02-settings",  "03-achievements",  "04-garage", "05-level-selection",
        "06-locked-level",   "07-loading",   "08-objective",     "09-hud",    "10-pause",
        "11-pause-settings", "12-game-over", "13-level-complete"};
    Screenshot previous;
    for (const char* screen : screens) {
        SCOPED_TRACE((dir / screen).string() + ".png");
        const Screenshot shot = loadScreenshot(dir / (std::string(screen) + ".png"));
        ASSERT_EQ(shot.width, 720);
        ASSERT_EQ(shot.height, 1280);
        // A press that opened nothing would leave the last screen up.
        EXPECT_NE(shot.rgb, previous.rgb);
        previous = shot;
    }
}

}  // namespace

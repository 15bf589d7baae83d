#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/run_game.h"

// The settings as the shipped scenes carry them, played through the real executable.
namespace {

using nlohmann::json;
using testing_support::GameRun;
using testing_support::readFile;
using testing_support::runGame;
using testing_support::ScriptedRun;
using testing_support::writeFile;

const std::filesystem::path kAssets = SLOPESTER_ASSET_DIR;

json readJson(const std::filesystem::path& p) {
    return json::parse(readFile(p));
}

// True when a component of `type` sits in the tree, prefab instances followed into their files.
bool holds(const json& node, const std::string& type) {
    // A missing key is normal here: a node without components falls through to its prefab and
    // children, and a component without a type is read as an empty string that matches no searched
    // name.
    if (auto c = node.find("components"); c != node.end()) {
        for (const json& comp : *c) {
            if (comp.value("type", "") == type) {
                return true;
            }
        }
    }
    // A prefab name such as "settings/SettingsPanel" becomes prefabs/settings/SettingsPanel.json
    // under the asset folder. The search keeps no list of visited files, so prefabs must not refer
    // back to themselves.
    if (auto p = node.find("prefab"); p != node.end() && p->is_string()) {
        if (holds(readJson(kAssets / "prefabs" / (p->get<std::string>() + ".json")), type)) {
            return true;
        }
    }
    // Scene files keep their roots under "objects" and nodes keep theirs under "children"; trying
    // both lets the same function start from either.
    for (const char* list : {"children", "objects"}) {
        if (auto kids = node.find(list); kids != node.end()) {
            for (const json& kid : *kids) {
                if (holds(kid, type)) {
                    return true;
                }
            }
        }
    }
    return false;
}

TEST(SettingsScenes, EveryBuildSceneAppliesTheRenderScaleAtItsTopLevel) {
    const json build = readJson(kAssets / "build.json");
    // An empty scene list would let the loop below pass without checking anything.
    ASSERT_FALSE(build.at("scenes").empty());
    for (const json& name : build.at("scenes")) {
        const json scene = readJson(kAssets / "scenes" / (name.get<std::string>() + ".json"));
        // Only the components listed directly on the root objects count. A resolution component
        // inside a child or a prefab does not satisfy this check, unlike the search by holds()
        // below.
        bool topLevel = false;
        for (const json& object : scene.at("objects")) {
            for (const json& comp : object.value("components", json::array())) {
                topLevel = topLevel || comp.value("type", "") == "resolution";
            }
        }
        EXPECT_TRUE(topLevel) << name << " has no resolution object at its top level";
    }
    for (const char* scene : {"MainMenu", "GamePlay3a"}) {
        EXPECT_TRUE(
            holds(readJson(kAssets / "scenes" / (std::string(scene) + ".json")), "OptionsMenu"))
            << scene << " has no settings panel";
    }
}

class SettingsScenario : public ScriptedRun {};

TEST_F(SettingsScenario, FirstRunStoresTheNativeSizeAndSetsSeventyPercent) {
    struct Case {
        const char* width;
        const char* height;
        const char* script;
    };
    // The expected sizes are 70 percent of the given ones: 1920 x 1080 gives 1344 x 756, and the
    // upright 720 x 1280 gives 504 x 896. ResQuality must stay absent, so the reduced size is a
    // default and not a stored choice.
    const Case cases[] = {
        {"1920", "1080",
         "frames 2\nexpect screen 1344 756\nexpect int FirstRun 1\nexpect int OriginalX 1920\n"
         "expect int OriginalY 1080\nexpect absent ResQuality\nquit\n"},
        {"720", "1280", "frames 2\nexpect screen 504 896\nexpect int OriginalY 1280\nquit\n"},
    };
    for (const Case& c : cases) {
        // Without this the second case would find the first one's stored size and no longer be a
        // first run.
        std::filesystem::remove_all(dir / "data");
        const GameRun run = play(c.script, {"--width", c.width, "--height", c.height});
        EXPECT_EQ(run.exitCode, 0) << c.width << "x" << c.height << "\n" << run.output;
    }
    // A later run, in a later scene, applies the size stored by the first from its first frame,
    // whatever the display then reports.
    std::filesystem::remove_all(dir / "data");
    ASSERT_EQ(play(cases[0].script, {"--width", "1920", "--height", "1080"}).exitCode, 0);
    // The data folder is kept from the run above. Seventy percent of the 1280 x 720 passed here
    // would be 896 x 504, so a screen of 1344 x 756 shows that the stored size was used.
    const GameRun again = play("frames 1\nexpect screen 1344 756\nquit\n",
                               {"--width", "1280", "--height", "720", "--scene", "Splash"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
}

// The stored keys are checked while the panel is still open, so the toggles must write at once and
// not on closing. The last lines check that closing the panel leaves the main menu scene in place.
TEST_F(SettingsScenario, PanelOpensFromTheMainMenuAndItsTogglesAreStored) {
    const GameRun run = play(R"(frames 5
expect screen 1344 756
expect active /Canvas/MainMenuPanel/SettingsPanel false
click op:ActiveSwitch.SetActive(true)
frames 2
expect active /Canvas/MainMenuPanel/SettingsPanel true
click /Canvas/MainMenuPanel/SettingsPanel/Card/Night
click /Canvas/MainMenuPanel/SettingsPanel/Card/ShowFps
frames 2
expect int nt 1
expect int ShowFps 1
click op:ActiveSwitch.SetActive(false)
frames 2
expect active /Canvas/MainMenuPanel/SettingsPanel false
expect scene MainMenu
quit
)",
                             {"--width", "1920", "--height", "1080", "--scene", "MainMenu"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(SettingsScenario, AchievementsPressOnTheButtonOnlyAsksForTheView) {
    // The game signs in at start; a press on the button while that is pending asks again, and
    // both complete together. A press elsewhere asks for nothing.
    const GameRun run = play(R"(frames 2
pointer down 300 540
pointer up 300 540
frames 2
click /Canvas/MainMenuPanel/Achievements
wait 2
expect log "Authenticated True" 2
quit
)",
                             {"--width", "1920", "--height", "1080", "--scene", "MainMenu"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// The objective is confirmed before the pause, and the panel is opened from the pause menu. The
// FPS object starts inactive and must become active within two frames of the toggle. Closing the
// panel must return to the pause menu, not to the running game.
TEST_F(SettingsScenario, PanelOpensFromThePauseMenuAndShowsTheFrameRate) {
    const GameRun run = play(R"(set int Level 1
frames 5
expect active /Canvas/FPS false
click op:GamePlay.okObjective
click op:GamePlay.pauseFunction
click op:ActiveSwitch.SetActive(true)
frames 2
expect active /Canvas/PauseMenu/SettingsPanel true
click /Canvas/PauseMenu/SettingsPanel/Card/ShowFps
frames 2
expect active /Canvas/FPS true
click op:ActiveSwitch.SetActive(false)
frames 2
expect active /Canvas/PauseMenu/SettingsPanel false
expect active /Canvas/PauseMenu true
quit
)",
                             {"--scene", "GamePlay3a"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// A volume dragged on the main menu's panel is what the pause menu's panel shows, and the
// slider's bottom end is silence. At 1280 x 720 the slider spans x 360 to 660 at y 422.
TEST_F(SettingsScenario, VolumeSetInTheMainMenuShowsInThePauseMenu) {
    const GameRun run = play(R"(frames 5
click op:ActiveSwitch.SetActive(true)
frames 2
expect field Slider.value 1
touch begin 1 600 422
frames 1
touch move 1 500 422
frames 1
touch move 1 435 422
touch end 1 435 422
frames 2
expect field Slider.value 0.25
click op:ActiveSwitch.SetActive(false)
click op:MainMenu.Play
wait 2.6
click op:VehicleSelection.NextBtnFun
wait 2.6
click op:Levelselection.LoadLevel(1)
wait 1
expect scene GamePlay3a
frames 20
click op:GamePlay.okObjective
click op:GamePlay.pauseFunction
click op:ActiveSwitch.SetActive(true)
frames 2
expect active /Canvas/PauseMenu/SettingsPanel true
expect field Slider.value 0.25
quit
)",
                             {"--scene", "MainMenu", "--fixed-dt", "0.1"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace

namespace {

// A stored native size past what the GL device holds: the game still starts, draws the size
// clamped to the device in the stored shape, and says so once.
TEST_F(SettingsScenario, StoredSizePastTheDeviceStartsClampedOnTheGlDevice) {
    const GameRun store = play(
        "set int OriginalX 40000000\nset int OriginalY 40000000\nset int FirstRun 1\n"
        "set int ResQuality 1\nframes 1\nquit\n");
    ASSERT_EQ(store.exitCode, 0) << store.output;
    writeFile(dir / "gl.txt",
              "frames 3\nexpect log \"screen size 40000000x40000000 is past the device's limit\" "
              "1\nexpect int OriginalX 40000000\nquit\n");
    const GameRun run = runGame(
        {"--headless", "--render", "gl", "--width", "64", "--height", "64", "--data-dir",
         (dir / "data").string(), "--scene", "Splash", "--script", (dir / "gl.txt").string()},
        dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("incomplete"), std::string::npos) << run.output;
}

}  // namespace

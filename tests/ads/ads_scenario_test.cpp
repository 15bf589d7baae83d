// The ads on the real scenes, through the real executable, headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_game.h"

namespace {

using namespace testing_support;

// Each test plays a script of waits, clicks and expectations in the game and reads the exit code:
// 0 means that the script ran through, and the output is shown otherwise.
class AdsScenario : public ScriptedRun {
protected:
    // Every run here keeps its log, for the SDK lines.
    GameRun play(const std::string& script, std::vector<std::string> extra = {}) {
        // Put in front of the test's own options, so these follow unchanged. The base class's
        // play() is hidden by this one and has to be called by its qualified name.
        extra.insert(extra.begin(), {"--log", (dir / "log.txt").string()});
        return ScriptedRun::play(script, extra);
    }
    std::string noFill() {
        // Turns off filling for both ad systems, so requests are made but no ad arrives. The
        // returned path is meant for the --ads option.
        writeFile(dir / "nofill.json",
                  R"({"mobileAds": {"default": {"fill": false}},
                      "videoAds": {"default": {"fill": false}}})");
        return (dir / "nofill.json").string();
    }
};

// The common start of the garage scripts: through the menu to the garage, with a balance of $0. It
// ends with a line break because the tests append their own steps directly.
constexpr const char* kToGarage = R"(wait 4.7
expect scene MainMenu
click op:MainMenu.Play
wait 2.6
expect text field:VehicleSelection.totalEarningTxt " $ 0"
)";

TEST_F(AdsScenario, ARewardedVideoInTheGarageAdds400) {
    // The label changes once the ad has loaded. One second into the video there is no reward yet;
    // four seconds later it is granted exactly once, and the balance goes from 0 to 400.
    const GameRun run =
        play(std::string(kToGarage) +
             R"(expect text /Canvas/GaragePanel/WatchVideo/Label "No video right now"
expect log "[engine] mobile-ads: load rewarded ad slopester-rewarded-garage"
wait 0.5
expect text /Canvas/GaragePanel/WatchVideo/Label "▶  FREE $400"
click /Canvas/GaragePanel/WatchVideo
wait 1
expect active field:VehicleSelection.RewardedSuccess false
wait 4
expect log "user earned reward" 1
expect int TotalEarning 400
expect text field:VehicleSelection.totalEarningTxt " $ 400"
expect active field:VehicleSelection.RewardedSuccess true
expect active "/Ad Banner" true
quit
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(AdsScenario, TheVideoOfferGrantsToo) {
    // The second way to a rewarded video, started by its own button, pays the same 400.
    const GameRun run = play(std::string(kToGarage) + R"(click op:Video.ShowRewardedAd
wait 4
expect log "The ad was successfully shown."
expect int TotalEarning 400
quit
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(AdsScenario, GameOverShowsTheLoadedInterstitialOnce) {
    // --scene starts in the level without the menu. The opening line is counted again after 2.5 s,
    // so an ad that opened late from the second game over would be noticed.
    const GameRun run = play(R"(wait 3
expect log "[engine] mobile-ads: interstitial slopester-interstitial-gameover loaded"
call GameOverSimulation.Gameover
call GameOverSimulation.Gameover
frames 1
expect active "/Ad Full Screen" true
expect log "interstitial slopester-interstitial-gameover opening" 1
wait 2.5
expect scene GamePlay3a
expect log "interstitial slopester-interstitial-gameover opening" 1
expect log "mobile-ads: show interstitial" 1
quit
)",
                             {"--scene", "GamePlay3a"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(AdsScenario, WithNoFillNothingIsShownAndTheGameGoesOn) {
    // The menu and the level need separate runs because each script starts in a different scene.
    // Here the offers stay unavailable, the balance stays at 0, and asking for the video anyway
    // brings up the failure panel.
    const GameRun menu = play(std::string(kToGarage) + R"(wait 5
expect text /Canvas/GaragePanel/WatchVideo/Label "No video right now"
expect text /Canvas/GaragePanel/WatchVideoOffer/Label "No video right now"
expect text field:VehicleSelection.totalEarningTxt " $ 0"
expect log "rewarded ad slopester-rewarded-garage failed to load"
call Video.ShowRewardedAd
frames 2
expect active field:VehicleSelection.RewardedFailed true
quit
)",
                              {"--ads", noFill()});
    EXPECT_EQ(menu.exitCode, 0) << menu.output;

    // Not even an attempt to show the ad is logged, and the level is still the active scene
    // afterwards.
    const GameRun level = play(R"(wait 3
call GameOverSimulation.Gameover
frames 1
expect log "interstitial slopester-interstitial-gameover opening" 0
expect log "mobile-ads: show interstitial" 0
wait 2.5
expect scene GamePlay3a
quit
)",
                               {"--scene", "GamePlay3a", "--ads", noFill()});
    EXPECT_EQ(level.exitCode, 0) << level.output;
}

TEST_F(AdsScenario, ABadAdsFileIsRefusedNamingTheField) {
    // The bad value sits two levels deep, and the message must give the file name and the full
    // path to the field.
    writeFile(dir / "bad.json", R"({"videoAds": {"default": {"loadDelay": "soon"}}})");
    const GameRun run = play("quit\n", {"--ads", (dir / "bad.json").string()});
    // The script does nothing but quit, so the code 2 comes from refusing the file and not from a
    // failed expectation.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("bad.json: field \"videoAds.default.loadDelay\""), std::string::npos)
        << run.output;
}

}  // namespace

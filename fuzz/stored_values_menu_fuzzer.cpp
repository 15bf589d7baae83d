// Any integer, float or text under any key the game reads, then the menu scene's screens (main
// menu, garage, level selection, settings panel) played by actions the input chooses. Progress
// the store held must survive whatever the screens make of the values. A run ends where the
// menu hands over to another scene: the driving level has a target of its own.
#include <cstddef>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "fuzz/stored_values_harness.h"

namespace {

constexpr int kMaxActions = 24;
// A screen change takes about 1.3 s; this leaves room for a few of them.
constexpr int kMaxFrames = 600;

const char* const kActions[] = {
    "frames 1",
    "frames 10",
    "wait 1.5",
    "click op:MainMenu.Play",
    "click op:MainMenu.ShowRateDialog",
    "click op:MainMenu.RateUsButton",
    "click op:MainMenu.RateUsNow",
    "click op:ActiveSwitch.SetActive(true)",
    "click op:ActiveSwitch.SetActive(false)",
    "click op:OptionsMenu.SetQuality",
    "click op:OptionsMenu.SetResolution",
    "click op:OptionsMenu.SetFullscreen",
    "click op:VehicleSelection.LeftFun",
    "click op:VehicleSelection.RightFun",
    "click op:VehicleSelection.showDialogs",
    "click op:VehicleSelection.UnlockYesFun",
    "click op:VehicleSelection.UnlockNoBtn",
    "click op:VehicleSelection.CashOKBtnFun",
    "click op:VehicleSelection.unlockFunction",
    "click op:VehicleSelection.RewardOKBtnFun",
    "click op:VehicleSelection.NextBtnFun",
    "click op:VehicleSelection.BackButtonFun",
    "call VehicleSelection.GiveReward",
    "call VehicleSelection.PurchaseDone",
    "click op:Levelselection.LoadLevel(1)",
    "click op:Levelselection.LoadLevel(2)",
    "click op:Levelselection.LoadLevel(5)",
    "click op:Levelselection.LoadLevel(8)",
    "click op:Levelselection.OkButtonClick",
    "click op:Levelselection.unlocklevelbutton",
    "click op:Levelselection.BackButton",
    "click op:Levelselection.nextButtonFunction",
};
constexpr size_t kActionCount = sizeof(kActions) / sizeof(kActions[0]);

// A scene load asked for (the chosen level) hands over to the next scene.
bool inMenu() {
    return !engine::SceneManager::hasPendingWork() &&
           engine::SceneManager::activeScene().name() == "MainMenu";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGame("stored_values_menu");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    auto store = fuzz::fillStore(in);
    const fuzz::Progress held(*store);
    if (fuzz::startScene("MainMenu")) {
        fuzz::playActions(in, {kActions, kActionCount}, kMaxActions, kMaxFrames, inMenu);
    }
    // After the scene's teardown, which may write the store too.
    fuzz::endRun();
    held.checkKept(*store);
    return 0;
}

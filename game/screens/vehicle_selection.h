#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/ui/text.h"

namespace game {

// The garage: a carousel of the seven vehicles, the cash display, purchases with cash, the
// reward grant of the rewarded videos, and the way on to level selection or back to the menu.
class VehicleSelection : public engine::Script {
    ENGINE_COMPONENT(VehicleSelection)
public:
    static constexpr float kLoadLevelDelay = 1.2f;
    static constexpr float kSplitScreenDelay = 2.5f;

    // The live garage, for the rewarded flows; null once it is destroyed.
    static inline engine::Ref<VehicleSelection> instance;

    std::shared_ptr<engine::AudioClip> click;
    std::shared_ptr<engine::AudioClip> SettingsClick;
    engine::Ref<engine::Text> price;
    engine::Ref<engine::Text> totalEarningTxt;
    engine::Ref<engine::GameObject> lockedImage;
    int activeObjectIdx = 0;
    engine::Ref<engine::GameObject> rightButton;
    engine::Ref<engine::GameObject> leftButton;
    std::vector<engine::Ref<engine::GameObject>> vehicleList;
    int Vehicle2Price = 0;
    int Vehicle3Price = 0;
    int Vehicle4Price = 0;
    int Vehicle5Price = 0;
    int Vehicle6Price = 0;
    int Vehicle7Price = 0;
    engine::Ref<engine::GameObject> unlockDialog;
    engine::Ref<engine::GameObject> insuficientCash;
    std::vector<engine::Ref<engine::GameObject>> Car_Specs;
    std::vector<int> vehiclepricetext;
    engine::Ref<engine::GameObject> vehcicleselectionPanel;
    engine::Ref<engine::GameObject> vehicleSelectionScript;
    engine::Ref<engine::GameObject> mainMenuPanel;
    engine::Ref<engine::GameObject> mainMenuScript;
    engine::Ref<engine::GameObject> levelSelectionPanel;
    engine::Ref<engine::GameObject> levelSelectionScript;
    engine::Ref<engine::GameObject> RewardedSuccess;
    engine::Ref<engine::GameObject> RewardedFailed;
    engine::Ref<engine::GameObject> PurchasedSuccess;
    engine::Ref<engine::GameObject> SplitScreen;
    engine::Ref<engine::GameObject> buyBtn;
    // In the model's parent's space.
    engine::Vector3 initialPos{0.0f, 0.0f, 0.0f};
    // The 3D stage the models stand on: shown while the garage is open, hidden when it closes.
    engine::Ref<engine::GameObject> garageStage;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

    void LeftFun();
    void RightFun();
    void showDialogs();
    void UnlockYesFun();
    void UnlockNoBtn();
    void CashOKBtnFun();
    void unlockFunction();
    void GiveReward();
    // OK on the reward panels: hides both.
    void RewardOKBtnFun();
    void PurchaseDone();
    void showAd();
    void NextBtnFun();
    void BackButtonFun();
    void CallToLoadLevel();
    void OffSplitScreen();
    void playClickSound();
    void SettingsClickSound();

    // The purchase price of vehicle `vehicleNumber` (2 to 7); 0 for any other number.
    int priceOf(int vehicleNumber) const;

    void reflect(engine::Reflector& r) override;

private:
    void step(int delta);
    void refreshArrows();
    void refreshLock();
    void showCash();
    void playOnce(const std::shared_ptr<engine::AudioClip>& clip);
    // Hides models 0 to `last` (each logging "Working" when `logEach`), then shows model 0;
    // false when a model is missing.
    bool resetModels(int last, bool logEach);

    // The after-purchase cash text is up and the next refresh leaves it to be drawn once.
    bool keepPurchaseCash_ = false;
    // The rewarded videos' outcomes, heard while this garage lives.
    int rewardGrantedId_ = 0;
    int rewardFailedId_ = 0;
};

}  // namespace game

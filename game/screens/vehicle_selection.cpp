/*
 * Runs the garage screen around one piece of shared state, activeObjectIdx, the zero-based
 * position used in vehicleList, Car_Specs and vehiclepricetext. The arrow handlers move it through
 * step, which swaps the models, while update redraws the cash, arrows and lock from it. Progress
 * holds cash and ownership and counts vehicles from 1, so ownership, purchase and choice calls
 * pass the index plus one. A purchase runs from showDialogs to UnlockYesFun and unlockFunction,
 * and rewards arrive through the subscriptions made in awake. Both ways out reset the models
 * first; the way forward then opens level selection after a delay.
 */
#include "game/screens/vehicle_selection.h"

#include <string>

#include "engine/audio/audio_fields.h"
#include "engine/audio/audio_source.h"
#include "engine/core/field_traits.h"
#include "engine/core/int_math.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/flow/scene_flow.h"
#include "game/progress/progress.h"
#include "game/progress/progress_keys.h"
#include "platform/ads/reward_events.h"

namespace game {
namespace {

// Sets a referenced object's active state; false, so the caller stops, when it is missing.
bool setActive(const engine::Ref<engine::GameObject>& obj, bool active) {
    if (!obj) {
        return false;
    }
    obj->setActive(active);
    return true;
}

// The list entry at `index`, or null when the index is outside the list or the entry is gone.
engine::GameObject* entry(const std::vector<engine::Ref<engine::GameObject>>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<size_t>(index)].get();
}

}  // namespace

void VehicleSelection::awake() {
    instance = this;
    // Only the newest garage pays out, as it is the one on screen.
    const engine::Ref<VehicleSelection> self(this);
    // The handler keeps a Ref instead of a bare this so it can test that the garage still exists.
    // Comparing it with instance makes an older garage ignore the event once a newer awake has
    // replaced it.
    rewardGrantedId_ = platform::rewardGranted().subscribe([self] {
        if (self && instance == self.get()) {
            // The grant shows the success panel itself.
            self->GiveReward();
        }
    });
    rewardFailedId_ = platform::rewardFailed().subscribe([self] {
        if (self && instance == self.get()) {
            setActive(self->RewardedFailed, true);
        }
    });
}

// Pairs with awake, not onDisable: the subscriptions outlast a disabled garage, so a reward that
// arrives while the screen is closed is still granted.
void VehicleSelection::onDestroy() {
    platform::rewardGranted().unsubscribe(rewardGrantedId_);
    platform::rewardFailed().unsubscribe(rewardFailedId_);
}

void VehicleSelection::onEnable() {
    setActive(garageStage, true);
    // Index 0 matches the model that resetModels leaves visible on the way out, so reopening needs
    // no model switch here.
    activeObjectIdx = 0;
    engine::Log::info("Active Id  is " + std::to_string(activeObjectIdx));
    if (!totalEarningTxt) {
        return;
    }
    showCash();
    Progress::current().ownFirstVehicle();
}

void VehicleSelection::onDisable() {
    setActive(garageStage, false);
}

// Polls the state on each frame, so a purchase or an arrow press only has to change Progress or
// the index for the screen to follow.
void VehicleSelection::update() {
    if (!totalEarningTxt) {
        return;
    }
    // A press can land before this refresh in the same frame; the after-purchase text is then
    // left for that frame to draw, and the next refresh rewrites it.
    if (keepPurchaseCash_) {
        keepPurchaseCash_ = false;
    } else {
        showCash();
    }
    if (!leftButton || !rightButton) {
        return;
    }
    refreshArrows();
    refreshLock();
}

// Callers must have checked totalEarningTxt. A balance of 1500 reads " $ 1500" here but " 1500 $"
// in UnlockYesFun.
void VehicleSelection::showCash() {
    totalEarningTxt->text = " $ " + std::to_string(Progress::current().cash());
}

// The caller checks both buttons first. With seven vehicles, index 0 hides the left arrow, 6 hides
// the right one, and 1 to 5 show both.
void VehicleSelection::refreshArrows() {
    const int n = activeObjectIdx;
    const int first = 0;
    const int last = static_cast<int>(vehicleList.size()) - 1;
    if (n != first && n != last) {
        leftButton->setActive(true);
        rightButton->setActive(true);
    }
    if (n == first) {
        leftButton->setActive(false);
        rightButton->setActive(true);
    }
    if (n == last) {
        rightButton->setActive(false);
        leftButton->setActive(true);
    }
}

void VehicleSelection::refreshLock() {
    // Both are hidden first, so an owned vehicle needs nothing more. Passing this check also
    // proves both references are set, which the direct calls below rely on.
    if (!setActive(buyBtn, false) || !setActive(lockedImage, false)) {
        return;
    }
    const int i = activeObjectIdx;
    // Index 2 asks about vehicle 3. An index outside the known vehicles leaves the button and the
    // lock hidden.
    if (i >= 0 && i < keys::kVehicleCount && !Progress::current().owns(i + 1)) {
        buyBtn->setActive(true);
        lockedImage->setActive(true);
    }
}

void VehicleSelection::LeftFun() {
    step(-1);
}

void VehicleSelection::RightFun() {
    step(1);
}

void VehicleSelection::step(int delta) {
    SettingsClickSound();
    const int count = static_cast<int>(vehicleList.size());
    int i = engine::wrappingAdd(activeObjectIdx, delta);
    // The carousel wraps: with seven vehicles, left from 0 gives -1 and becomes 6, and right from
    // 6 gives 7 and becomes 0.
    if (i < 0) {
        i = count - 1;
    } else if (delta > 0 && i >= count) {
        i = 0;
    }
    // Stored before any object is touched, so the index has already moved if a missing entry ends
    // the step early.
    activeObjectIdx = i;

    // Hides every pair, not just the previous one, so the result doesn't depend on what was
    // visible before. Each model also returns to initialPos, and the two lists must run in
    // parallel.
    for (int j = 0; j < count; ++j) {
        engine::GameObject* model = entry(vehicleList, j);
        if (model == nullptr) {
            return;
        }
        model->setActive(false);
        model->transform().setLocalPosition(initialPos);
        engine::GameObject* specs = entry(Car_Specs, j);
        if (specs == nullptr) {
            return;
        }
        specs->setActive(false);
    }
    engine::GameObject* specs = entry(Car_Specs, i);
    if (specs == nullptr) {
        return;
    }
    specs->setActive(true);
    engine::GameObject* model = entry(vehicleList, i);
    if (model == nullptr) {
        return;
    }
    model->setActive(true);
    // Only the upper bound needs a test, because finding a model at i has already shown that i
    // isn't negative. A shorter price list leaves the old text in place.
    if (!price || i >= static_cast<int>(vehiclepricetext.size())) {
        return;
    }
    // This label comes from vehiclepricetext, while purchases charge what priceOf returns, so a
    // price change has to be made in both.
    price->text = "$" + std::to_string(vehiclepricetext[static_cast<size_t>(i)]);
}

// Takes the one-based number, so the vehicle at index 1 is priced by Vehicle2Price.
int VehicleSelection::priceOf(int vehicleNumber) const {
    switch (vehicleNumber) {
        case 2:
            return Vehicle2Price;
        case 3:
            return Vehicle3Price;
        case 4:
            return Vehicle4Price;
        case 5:
            return Vehicle5Price;
        case 6:
            return Vehicle6Price;
        case 7:
            return Vehicle7Price;
        default:
            return 0;
    }
}

// Only chooses which dialog to open; nothing is bought until UnlockYesFun runs.
void VehicleSelection::showDialogs() {
    const int i = activeObjectIdx;
    const bool offered = Progress::current().canOffer(i + 1, priceOf(i + 1));
    setActive(offered ? unlockDialog : insuficientCash, true);
}

void VehicleSelection::UnlockYesFun() {
    playClickSound();
    // The purchase comes first so that the balance read below is the one after it.
    unlockFunction();
    if (!totalEarningTxt) {
        return;
    }
    totalEarningTxt->text = " " + std::to_string(Progress::current().cash()) + " $";
    // Without this flag the next update would replace the text just written with the showCash
    // form.
    keepPurchaseCash_ = true;
    setActive(unlockDialog, false);
}

void VehicleSelection::UnlockNoBtn() {
    playClickSound();
    setActive(unlockDialog, false);
}

void VehicleSelection::CashOKBtnFun() {
    playClickSound();
    setActive(insuficientCash, false);
}

void VehicleSelection::unlockFunction() {
    const int i = activeObjectIdx;
    // Indexes 1 to 6 are vehicles 2 to 7, the ones priceOf has a price for. Index 0, the first
    // vehicle, is never sold.
    if (i < 1 || i > 6) {
        return;
    }
    if (!Progress::current().buy(i + 1, priceOf(i + 1))) {
        return;
    }
    if (i <= 3) {
        setActive(buyBtn, false);
    }
}

void VehicleSelection::GiveReward() {
    playClickSound();
    Progress::current().grantReward();
    setActive(RewardedSuccess, true);
}

void VehicleSelection::RewardOKBtnFun() {
    playClickSound();
    setActive(RewardedSuccess, false);
    setActive(RewardedFailed, false);
}

void VehicleSelection::PurchaseDone() {
    Progress progress = Progress::current();
    // Ownership is recorded before the panel is looked at, so it doesn't depend on
    // PurchasedSuccess being set.
    progress.ownAllVehicles();
    if (!setActive(PurchasedSuccess, false)) {
        return;
    }
    progress.storeTexture(activeObjectIdx);
}

void VehicleSelection::showAd() {
    playClickSound();
}

// Hiding up to the current index is enough, since a completed step leaves only that model visible:
// with last at 2, models 0, 1 and 2 are hidden and 0 is shown again. Callers stay on the screen
// when this returns false.
bool VehicleSelection::resetModels(int last, bool logEach) {
    for (int j = 0; j <= last; ++j) {
        if (logEach) {
            engine::Log::info("Working");
        }
        engine::GameObject* model = entry(vehicleList, j);
        if (model == nullptr) {
            return false;
        }
        model->setActive(false);
    }
    engine::GameObject* first = entry(vehicleList, 0);
    if (first == nullptr) {
        return false;
    }
    first->setActive(true);
    return true;
}

void VehicleSelection::NextBtnFun() {
    const int i = activeObjectIdx;
    if (!resetModels(i, false)) {
        return;
    }
    // Stored one-based: leaving with index 3 on show chooses vehicle 4.
    Progress::current().chooseVehicle(engine::wrappingAdd(i, 1));
    if (!setActive(SplitScreen, true)) {
        return;
    }
    // Level selection opens after 1.2 and the split screen goes at 2.5, so it stays up across the
    // switch. Keep the delays in that order.
    engine::invoke(this, "CallToLoadLevel", kLoadLevelDelay);
    engine::invoke(this, "OffSplitScreen", kSplitScreenDelay);
}

// Loads no level itself: it turns the menu and garage objects off and the level selection objects
// on.
void VehicleSelection::CallToLoadLevel() {
    Switches(kTypeName)
        .off(mainMenuScript, "mainMenuScript")
        .off(vehicleSelectionScript, "vehicleSelectionScript")
        .on(levelSelectionScript, "levelSelectionScript")
        .on(levelSelectionPanel, "levelSelectionPanel")
        .off(vehcicleselectionPanel, "vehcicleselectionPanel");
}

void VehicleSelection::OffSplitScreen() {
    setActive(SplitScreen, false);
}

// Leaves at once and without calling chooseVehicle, so the vehicle chosen earlier stays chosen.
void VehicleSelection::BackButtonFun() {
    if (!resetModels(activeObjectIdx, true)) {
        return;
    }
    Switches(kTypeName)
        .off(vehcicleselectionPanel, "vehcicleselectionPanel")
        .off(vehicleSelectionScript, "vehicleSelectionScript")
        .on(mainMenuScript, "mainMenuScript")
        .off(levelSelectionScript, "levelSelectionScript")
        .on(mainMenuPanel, "mainMenuPanel");
}

void VehicleSelection::playClickSound() {
    playOnce(click);
}

void VehicleSelection::SettingsClickSound() {
    playOnce(SettingsClick);
}

// Looks up the AudioSource on this object for each sound. A missing source or clip means silence,
// and the calling handler carries on.
void VehicleSelection::playOnce(const std::shared_ptr<engine::AudioClip>& clip) {
    auto* source = getComponent<engine::AudioSource>();
    if (source == nullptr || !clip) {
        return;
    }
    source->playOneShot(clip);
}

void VehicleSelection::reflect(engine::Reflector& r) {
    // Fields are registered under their exact member spelling, odd ones included, so renaming a
    // member shouldn't change its string. The private purchase flag and subscription ids are left
    // out, being run-time state.
    r.field("click", click)
        .field("SettingsClick", SettingsClick)
        .field("price", price)
        .field("totalEarningTxt", totalEarningTxt)
        .field("lockedImage", lockedImage)
        .field("activeObjectIdx", activeObjectIdx)
        .field("rightButton", rightButton)
        .field("leftButton", leftButton)
        .field("vehicleList", vehicleList)
        .field("Vehicle2Price", Vehicle2Price)
        .field("Vehicle3Price", Vehicle3Price)
        .field("Vehicle4Price", Vehicle4Price)
        .field("Vehicle5Price", Vehicle5Price)
        .field("Vehicle6Price", Vehicle6Price)
        .field("Vehicle7Price", Vehicle7Price)
        .field("unlockDialog", unlockDialog)
        .field("insuficientCash", insuficientCash)
        .field("Car_Specs", Car_Specs)
        .field("vehiclepricetext", vehiclepricetext)
        .field("vehcicleselectionPanel", vehcicleselectionPanel)
        .field("vehicleSelectionScript", vehicleSelectionScript)
        .field("mainMenuPanel", mainMenuPanel)
        .field("mainMenuScript", mainMenuScript)
        .field("levelSelectionPanel", levelSelectionPanel)
        .field("levelSelectionScript", levelSelectionScript)
        .field("RewardedSuccess", RewardedSuccess)
        .field("RewardedFailed", RewardedFailed)
        .field("PurchasedSuccess", PurchasedSuccess)
        .field("SplitScreen", SplitScreen)
        .field("buyBtn", buyBtn)
        .field("initialPos", initialPos)
        .field("garageStage", garageStage)
        .field("instance", instance);
    // CallToLoadLevel and OffSplitScreen are also passed as strings to engine::invoke in
    // NextBtnFun, so keep both spellings the same.
    r.op("LeftFun", &VehicleSelection::LeftFun)
        .op("RightFun", &VehicleSelection::RightFun)
        .op("showDialogs", &VehicleSelection::showDialogs)
        .op("UnlockYesFun", &VehicleSelection::UnlockYesFun)
        .op("UnlockNoBtn", &VehicleSelection::UnlockNoBtn)
        .op("CashOKBtnFun", &VehicleSelection::CashOKBtnFun)
        .op("unlockFunction", &VehicleSelection::unlockFunction)
        .op("GiveReward", &VehicleSelection::GiveReward)
        .op("RewardOKBtnFun", &VehicleSelection::RewardOKBtnFun)
        .op("PurchaseDone", &VehicleSelection::PurchaseDone)
        .op("showAd", &VehicleSelection::showAd)
        .op("NextBtnFun", &VehicleSelection::NextBtnFun)
        .op("BackButtonFun", &VehicleSelection::BackButtonFun)
        .op("CallToLoadLevel", &VehicleSelection::CallToLoadLevel)
        .op("OffSplitScreen", &VehicleSelection::OffSplitScreen)
        .op("playClickSound", &VehicleSelection::playClickSound)
        .op("SettingsClickSound", &VehicleSelection::SettingsClickSound);
}

}  // namespace game

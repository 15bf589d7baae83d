/*
 * Applies the rules for cash, vehicles and levels directly to the settings store, so each call
 * works on the values stored at that moment. After a win, completeLevel() pays the cash and counts
 * the win, and unlockAfterWin() opens the next level. The latter compares the unlocked count with
 * the chosen level, so it has to run before advanceLevel() changes that level.
 */
#include "game/progress/progress.h"

#include <climits>

#include "engine/core/int_math.h"
#include "engine/store/settings_store.h"
#include "game/progress/progress_keys.h"

namespace game {

Progress Progress::current() {
    return Progress(engine::Settings::store());
}

int Progress::cash() const {
    return store_.getInt(keys::TotalEarning);
}

void Progress::earn(int amount) {
    // Wrapping gives overflow a defined result: 2147483647 plus 1 becomes -2147483648.
    store_.setInt(keys::TotalEarning, engine::wrappingAdd(cash(), amount));
}

void Progress::grantReward() {
    earn(kRewardCash);
}

bool Progress::owns(int vehicle) const {
    return store_.getInt(keys::vehicleOwned(vehicle)) != 0;
}

void Progress::ownFirstVehicle() {
    store_.setInt(keys::vehicleOwned(1), 1);
}

void Progress::ownAllVehicles() {
    // Starts at 2 because ownFirstVehicle() marks vehicle 1.
    for (int k = 2; k <= keys::kVehicleCount; ++k) {
        store_.setInt(keys::vehicleOwned(k), 1);
    }
}

bool Progress::canOffer(int vehicle, int price) const {
    // At a price of 500, cash of exactly 500 brings no offer here, although buy() accepts it.
    return vehicle >= 2 && vehicle <= keys::kVehicleCount && cash() > price && !owns(vehicle);
}

bool Progress::buy(int vehicle, int price) {
    // Buying a vehicle already owned would take the cash and give nothing.
    if (vehicle < 2 || vehicle > keys::kVehicleCount || owns(vehicle)) {
        return false;
    }
    const int total = cash();
    if (total < price) {
        return false;
    }
    // Nothing is written until the checks have passed, so a refusal leaves cash and garage as they
    // were. With 900 cash, a price of 500 leaves 400.
    store_.setInt(keys::TotalEarning, engine::wrappingSub(total, price));
    store_.setInt(keys::vehicleOwned(vehicle), 1);
    return true;
}

void Progress::chooseVehicle(int vehicle) {
    store_.setInt(keys::Vehicle, vehicle);
    storeTexture(engine::wrappingSub(vehicle, 1));
}

int Progress::chosenVehicle() const {
    return store_.getInt(keys::Vehicle);
}

void Progress::storeTexture(int index) {
    store_.setInt(keys::Texture, index);
}

int Progress::unlockedLevels() const {
    return store_.getInt(keys::UnlockedLevel);
}

int Progress::openLevels() {
    // Once the count is non-zero nothing is written, so reopening the screen keeps the player's
    // progress.
    if (unlockedLevels() == 0) {
        store_.setInt(keys::UnlockedLevel, 1);
        store_.setString(keys::FirstUnlock, defaults::FirstUnlockText);
    }
    return unlockedLevels();
}

int Progress::unlockOneMore() {
    const int unlocked = unlockedLevels();
    store_.setInt(keys::UnlockedLevel, unlocked < INT_MAX ? unlocked + 1 : unlocked);
    store_.setInt(keys::UnlockLevelAdd, 1);
    return unlockedLevels();
}

void Progress::chooseLevel(int level) {
    store_.setInt(keys::Level, level);
}

int Progress::chosenLevel() const {
    return store_.getInt(keys::Level);
}

int Progress::levelReward(int level) {
    return engine::wrappingMul(level, kCashPerLevel);
}

void Progress::completeLevel(int level) {
    earn(levelReward(level));
    store_.setInt(keys::WinCount, engine::wrappingAdd(store_.getInt(keys::WinCount), 1));
}

bool Progress::unlockAfterWin() {
    // Only a win on the highest unlocked level opens another: with 5 unlocked, winning level 5
    // stores 6, while replaying level 3 changes nothing.
    const int unlocked = unlockedLevels();
    // Saturates: the unlock count only ever grows.
    if (unlocked != chosenLevel() || unlocked == INT_MAX) {
        return false;
    }
    store_.setInt(keys::UnlockedLevel, unlocked + 1);
    return true;
}

bool Progress::nextLeavesLevels() const {
    // Level 15 still continues to 16; from 16 on, this is true.
    return chosenLevel() > kLastLevelWithNext;
}

int Progress::advanceLevel() {
    const int level = engine::wrappingAdd(chosenLevel(), 1);
    chooseLevel(level);
    return level;
}

void Progress::noteDrivingEntered() {
    // Any non-zero value already stored is left alone.
    if (store_.getInt(keys::Controls) == 0) {
        store_.setInt(keys::Controls, 1);
    }
}

}  // namespace game

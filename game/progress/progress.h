#pragma once

namespace engine {
class SettingsStore;
}

namespace game {

// The rules on the player's stored progress: cash, the garage's vehicles, the unlocked levels and
// the level and vehicle a run plays. It holds nothing itself: every answer is read from the store
// it is given and every change written to it at once, as the screens did before.
// Vehicle and level numbers are 1-based, as the store keeps them.
class Progress {
public:
    // Each granted rewarded video pays this much cash.
    static constexpr int kRewardCash = 400;
    // A finished level pays its number times this.
    static constexpr int kCashPerLevel = 100;
    // Next from a level above this goes back to the menus.
    static constexpr int kLastLevelWithNext = 15;

    explicit Progress(engine::SettingsStore& store) : store_(store) {}
    // The store the game plays on.
    static Progress current();

    // Cash, "TotalEarning".
    int cash() const;
    // Adds `amount` with 32-bit wrapping, as every stored sum does.
    void earn(int amount);
    // A rewarded video's grant.
    void grantReward();

    // Vehicles: "VehicleN" non-zero means owned.
    bool owns(int vehicle) const;
    // The first vehicle is everyone's; the garage marks it owned each time it opens.
    void ownFirstVehicle();
    // The full-game purchase: every vehicle but the first at once, cash untouched.
    void ownAllVehicles();
    // The purchase dialog is offered only for a vehicle from 2 to 7 that is not owned and whose
    // price the cash strictly exceeds.
    bool canOffer(int vehicle, int price) const;
    // Buys `vehicle` at `price`: only a vehicle from 2 to 7 that is not owned, with cash that
    // covers the price. False, with nothing stored, otherwise.
    bool buy(int vehicle, int price);
    // The garage's choice: "Vehicle" = `vehicle` and "texture" = one lower.
    void chooseVehicle(int vehicle);
    int chosenVehicle() const;
    // "texture" on its own, as the full-game purchase stores the shown index.
    void storeTexture(int index);

    // Levels: "UnlockedLevel" counts the playable levels 1 to N.
    int unlockedLevels() const;
    // The level screen's opening: on the first ever, one level unlocked and "1" = "1 0".
    // Returns the unlocked count.
    int openLevels();
    // The unlock button: one more level (never past the largest count, so nothing locks again)
    // and "unlockleveladd" = 1. Returns the new count.
    int unlockOneMore();
    void chooseLevel(int level);
    int chosenLevel() const;
    // The cash a level pays, wrapping like the stored sums.
    static int levelReward(int level);
    // A finished `level`: its cash and one more win.
    void completeLevel(int level);
    // After a win: when the chosen level is the highest unlocked one, the next is unlocked.
    // True when it was.
    bool unlockAfterWin();
    // Next from the level-complete panel goes back to the menus once the chosen level is past the
    // last one it continues from.
    bool nextLeavesLevels() const;
    // The chosen level moves on by one; returns the new one.
    int advanceLevel();

    // The driving level's first entry: "controls" = 1 once.
    void noteDrivingEntered();

private:
    engine::SettingsStore& store_;
};

}  // namespace game

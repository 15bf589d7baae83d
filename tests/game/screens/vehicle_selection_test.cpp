/*
 * Runs the garage screen inside the real MainMenu scene and checks what it shows, what it stores
 * in Settings and which scene objects it switches on or off. The fixture opens the garage and runs
 * one frame; each test then calls the screen's methods directly, raises the ad events or plays an
 * input script. Some effects are checked right after a call and others after further frames, so
 * the position of each frames() call is part of what is tested. Settings is the state shared
 * between test and screen: "TotalEarning" holds the cash, and one key per vehicle holds its
 * ownership.
 */
#include "game/screens/vehicle_selection.h"

#include <string>
#include <vector>

#include "app/script.h"
#include "app/script_player.h"
#include "engine/core/game_object.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/progress/progress_keys.h"
#include "platform/ads/reward_events.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Settings;

constexpr const char* kPanel = "/Canvas/GaragePanel/";
// Indexed from 0 like vehicleList, while the ownership keys and priceOf count vehicles from 1.
// Index 1, at 500, is therefore the vehicle stored under "Vehicle2".
const std::vector<int> kPrices = {0, 500, 1000, 2000, 3500, 5000, 8000};

// The menu scene with the garage opened the way the main menu's Play opens it.
class Garage : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng->addSystem(&input);
        // A fatal failure here or at the garage check below ends SetUp, and GoogleTest then skips
        // the test body, so no test runs with a null garage.
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        object("/Canvas/MainMenuPanel")->setActive(false);
        object("/MainMenuScript")->setActive(false);
        object("/Canvas/GaragePanel")->setActive(true);
        object("/GarageScript")->setActive(true);
        garage = object("/GarageScript")->getComponent<game::VehicleSelection>();
        ASSERT_NE(garage, nullptr);
        frames(1);
    }

    // Finds inactive objects too, because panels have to be reached before they are switched on.
    // The path must exist: a miss is recorded with its name, but the callers use the returned
    // pointer at once.
    static engine::GameObject* object(const std::string& path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    // Asks about the whole hierarchy, so an active dialog under a hidden panel counts as not
    // shown. Tests that care about the object's own switch use activeSelf instead.
    static bool shown(const std::string& path) { return object(path)->activeInHierarchy(); }
    static bool shownIn(const std::string& name) { return shown(kPanel + name); }
    std::string cashText() const { return garage->totalEarningTxt->text; }
    std::string priceText() const { return garage->price->text; }

    // Indices of the models currently visible.
    std::vector<int> visibleModels() const {
        std::vector<int> out;
        for (size_t i = 0; i < garage->vehicleList.size(); ++i) {
            if (garage->vehicleList[i]->activeInHierarchy()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    std::vector<int> visibleSpecs() const {
        std::vector<int> out;
        for (size_t i = 0; i < garage->Car_Specs.size(); ++i) {
            if (garage->Car_Specs[i]->activeInHierarchy()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    // Steps right until the index matches, relying on the wrap from 6 to 0: going from 6 to 3
    // takes four presses. The index must be 0 to 6, or the loop never ends. The closing frame lets
    // the lock and the buy button catch up with the new vehicle.
    void showVehicle(int index) {
        while (garage->activeObjectIdx != index) {
            garage->RightFun();
        }
        frames(1);
    }

    // Plays a script as the executable does; the failure message, or empty when it finished.
    std::string play(const std::string& text) {
        app::ScriptParseResult parsed = app::parseScript(text);
        EXPECT_EQ(parsed.error, "");
        app::ScriptPlayer player(parsed.script, ".", {});
        // The player acts before each frame, and no further frame runs once it stops reporting
        // Running. The limit of 600 frames keeps a script that waits forever from hanging the
        // test.
        for (int i = 0; i < 600 && player.beforeFrame() == app::ScriptPlayer::Status::Running;
             ++i) {
            frames(1);
        }
        return player.status() == app::ScriptPlayer::Status::Finished ? "" : player.message();
    }

    // Points into the loaded scene, which owns the component. After a test loads another scene it
    // must look the garage up again instead of using this pointer.
    game::VehicleSelection* garage = nullptr;
    engine::InputSystem input;
};

TEST_F(Garage, FirstOpeningShowsTheFirstVehicleOwnedAndNoCash) {
    EXPECT_EQ(Settings::getInt("Vehicle1"), 1);
    EXPECT_EQ(cashText(), " $ 0");
    EXPECT_EQ(garage->activeObjectIdx, 0);
    EXPECT_EQ(engine::Log::count("Active Id  is 0"), 1u);
    EXPECT_EQ(game::VehicleSelection::instance.get(), garage);
    EXPECT_TRUE(shown("/Garage3D"));
    EXPECT_EQ(visibleModels(), std::vector<int>{0});
    EXPECT_EQ(visibleSpecs(), std::vector<int>{0});
    EXPECT_FALSE(garage->lockedImage->activeSelf());
    EXPECT_FALSE(garage->buyBtn->activeSelf());
    EXPECT_FALSE(garage->leftButton->activeSelf());
    EXPECT_TRUE(garage->rightButton->activeSelf());
    for (const char* dialog : {"UnlockDialog", "InsufficientCash", "RewardedSuccess",
                               "RewardedFailed", "PurchasedSuccess"}) {
        EXPECT_FALSE(shownIn(dialog)) << dialog;
    }
}

TEST_F(Garage, SceneBindsSevenModelsSpecsAndMatchingPrices) {
    // The sizes are asserted fatally because the loop below indexes entries 0 to 6 of both lists.
    ASSERT_EQ(garage->vehicleList.size(), 7u);
    ASSERT_EQ(garage->Car_Specs.size(), 7u);
    EXPECT_EQ(garage->vehiclepricetext, kPrices);
    // priceOf takes the vehicle number, not the index: priceOf(2) is kPrices[1], which is 500.
    for (int k = 2; k <= 7; ++k) {
        EXPECT_EQ(garage->priceOf(k), kPrices[static_cast<size_t>(k - 1)]) << k;
    }
    for (size_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(garage->vehicleList[i]) << i;
        ASSERT_TRUE(garage->Car_Specs[i]) << i;
    }
}

TEST_F(Garage, CarouselWrapsBothWaysAndShowsOnePriceModelAndPanel) {
    // Model 3 is neither the one being left (0) nor the one being entered (6), so finding it back
    // at initialPos shows that a single step also resets models not involved in it.
    garage->vehicleList[3]->transform().setLocalPosition({5, 0, 0});
    garage->LeftFun();
    EXPECT_EQ(garage->activeObjectIdx, 6);
    EXPECT_EQ(priceText(), "$8000");
    EXPECT_EQ(garage->vehicleList[3]->transform().localPosition(), garage->initialPos);
    garage->RightFun();
    EXPECT_EQ(garage->activeObjectIdx, 0);
    EXPECT_EQ(priceText(), "$0");

    struct Arrows {
        bool left, right;
    };
    // The outward arrow disappears at each end of the list, yet LeftFun and RightFun themselves
    // still wrap. The test calls them directly, so a hidden arrow doesn't stop the step.
    const Arrows expected[] = {{false, true}, {true, true}, {true, true}, {true, true},
                               {true, true},  {true, true}, {true, false}};
    for (int i = 0; i < 7; ++i) {
        // The first round checks vehicle 0 as the wrap above left it; later rounds each move one
        // to the right.
        if (i > 0) {
            garage->RightFun();
        }
        frames(1);
        EXPECT_EQ(garage->activeObjectIdx, i);
        EXPECT_EQ(priceText(), "$" + std::to_string(kPrices[static_cast<size_t>(i)]));
        EXPECT_EQ(visibleModels(), std::vector<int>{i});
        EXPECT_EQ(visibleSpecs(), std::vector<int>{i});
        EXPECT_EQ(garage->leftButton->activeSelf(), expected[i].left) << i;
        EXPECT_EQ(garage->rightButton->activeSelf(), expected[i].right) << i;
        EXPECT_EQ(garage->lockedImage->activeSelf(), i != 0) << i;
        EXPECT_EQ(garage->buyBtn->activeSelf(), i != 0) << i;
    }
    garage->RightFun();
    EXPECT_EQ(garage->activeObjectIdx, 0);
}

TEST_F(Garage, BuyButtonOffersThePurchaseOnlyWhenCashExceedsThePrice) {
    struct Case {
        int index;
        int cash;
        bool alreadyOwned;
        bool offered;
    };
    const Case cases[] = {
        {1, 500, false, false},    {1, 501, false, true},  {6, 7999, false, false},
        {6, 8000, false, false},   {6, 8001, false, true}, {3, 100000, true, false},
        {0, 100000, false, false}, {1, -5, false, false},
    };
    // Cash must be strictly greater than the price: 500 for the 500 vehicle is refused and 501 is
    // accepted. An owned vehicle and the free first one are never offered, even with 100000, and
    // they get the same InsufficientCash dialog as a real shortage.
    for (const Case& c : cases) {
        showVehicle(c.index);
        // Cash and ownership are written after showVehicle has run its frame, and no frame follows
        // before showDialogs, so the answer has to come from the values stored at the moment of
        // the press.
        Settings::setInt("TotalEarning", c.cash);
        Settings::setInt(game::keys::vehicleOwned(c.index + 1), c.alreadyOwned ? 1 : 0);
        garage->showDialogs();
        const std::string what =
            "vehicle " + std::to_string(c.index + 1) + " with " + std::to_string(c.cash);
        EXPECT_EQ(shownIn("UnlockDialog"), c.offered) << what;
        EXPECT_EQ(shownIn("InsufficientCash"), !c.offered) << what;
        EXPECT_EQ(Settings::getInt("TotalEarning"), c.cash) << what;
        // Closes whichever dialog this case opened. Otherwise the UnlockDialog from the 501 case
        // would still be visible when the 7999 case expects it hidden.
        object(std::string(kPanel) + "UnlockDialog")->setActive(false);
        object(std::string(kPanel) + "InsufficientCash")->setActive(false);
    }
}

TEST_F(Garage, YesBuysWithOneToSpareAndTheLockGoes) {
    for (int index : {1, 5}) {
        showVehicle(index);
        const int price = kPrices[static_cast<size_t>(index)];
        // One above the price is the smallest amount that buys: 501 - 500 and 5001 - 5000 both
        // leave 1. Setting the cash afresh keeps the second purchase independent of the first.
        Settings::setInt("TotalEarning", price + 1);
        ASSERT_TRUE(garage->lockedImage->activeSelf());
        garage->showDialogs();
        ASSERT_TRUE(shownIn("UnlockDialog"));
        garage->UnlockYesFun();
        EXPECT_EQ(Settings::getInt("TotalEarning"), 1);
        EXPECT_EQ(Settings::getInt(game::keys::vehicleOwned(index + 1)), 1);
        // The purchase writes the amount before the dollar sign, while the regular per-frame text
        // puts it after. The two formats show which code wrote the label last.
        EXPECT_EQ(cashText(), " 1 $");
        EXPECT_FALSE(shownIn("UnlockDialog"));
        // The frame after the press draws the after-purchase text; the one after rewrites it.
        frames(1);
        EXPECT_EQ(cashText(), " 1 $");
        frames(1);
        EXPECT_EQ(cashText(), " $ 1");
        EXPECT_FALSE(garage->lockedImage->activeSelf()) << index;
        EXPECT_FALSE(garage->buyBtn->activeSelf()) << index;
    }
}

TEST_F(Garage, PurchaseChargesNothingWhenItCannotBuy) {
    struct Case {
        int index;
        int cash;
        bool alreadyOwned;
    };
    // Short of the price, already owned, and the free first vehicle.
    const Case cases[] = {{2, 999, false}, {2, 5000, true}, {0, 5000, false}};
    for (const Case& c : cases) {
        showVehicle(c.index);
        Settings::setInt("TotalEarning", c.cash);
        Settings::setInt(game::keys::vehicleOwned(c.index + 1), c.alreadyOwned ? 1 : 0);
        // Calls the purchase step without going through showDialogs, so it has to refuse by its
        // own checks. With 999 against a price of 1000, both the cash and the ownership flag stay
        // as they were.
        garage->unlockFunction();
        EXPECT_EQ(Settings::getInt("TotalEarning"), c.cash) << c.index;
        EXPECT_EQ(Settings::getInt(game::keys::vehicleOwned(c.index + 1)), c.alreadyOwned ? 1 : 0)
            << c.index;
    }
}

TEST_F(Garage, NoAndOkCloseTheirDialogsWithoutStoringAnything) {
    // This vehicle costs 1000, so 5000 opens the unlock dialog and 10 opens the cash one. The
    // ownership check at the end covers both ways of closing.
    showVehicle(2);
    Settings::setInt("TotalEarning", 5000);
    garage->showDialogs();
    garage->UnlockNoBtn();
    EXPECT_FALSE(shownIn("UnlockDialog"));
    Settings::setInt("TotalEarning", 10);
    garage->showDialogs();
    garage->CashOKBtnFun();
    EXPECT_FALSE(shownIn("InsufficientCash"));
    EXPECT_EQ(Settings::getInt("TotalEarning"), 10);
    EXPECT_EQ(Settings::getInt("Vehicle3"), 0);
}

TEST_F(Garage, RewardsAddFourHundredEachAndShowTheSuccessPanel) {
    Settings::setInt("TotalEarning", 100);
    ASSERT_EQ(game::VehicleSelection::instance.get(), garage);
    // Two rewards in a row must add up: 100 + 400 + 400 = 900.
    game::VehicleSelection::instance->GiveReward();
    game::VehicleSelection::instance->GiveReward();
    EXPECT_EQ(Settings::getInt("TotalEarning"), 900);
    EXPECT_TRUE(shownIn("RewardedSuccess"));
    frames(1);
    EXPECT_EQ(cashText(), " $ 900");
    garage->RewardOKBtnFun();
    EXPECT_FALSE(shownIn("RewardedSuccess"));

    // Adding 400 passes the maximum by 300. The first step over lands on INT32_MIN and the other
    // 299 count up from there, which gives INT32_MIN + 299.
    Settings::setInt("TotalEarning", INT32_MAX - 100);
    garage->GiveReward();
    EXPECT_EQ(Settings::getInt("TotalEarning"), INT32_MIN + 299) << "32-bit wrap, no UB";
}

TEST_F(Garage, PurchaseDoneOwnsEverythingAndKeepsTheCash) {
    showVehicle(4);
    Settings::setInt("TotalEarning", 250);
    // Opened by hand so that the check below can see PurchaseDone close it.
    object(std::string(kPanel) + "PurchasedSuccess")->setActive(true);
    garage->PurchaseDone();
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(Settings::getInt(game::keys::vehicleOwned(k)), 1) << k;
    }
    EXPECT_EQ(Settings::getInt("TotalEarning"), 250);
    // PurchaseDone also stores the index of the shown vehicle, counted from 0, under "texture".
    EXPECT_EQ(Settings::getInt("texture"), 4);
    EXPECT_FALSE(shownIn("PurchasedSuccess"));
    frames(1);
    EXPECT_FALSE(garage->lockedImage->activeSelf());
}

TEST_F(Garage, NextStoresTheShownVehicleOwnedOrNotThenOpensLevelSelection) {
    showVehicle(3);
    ASSERT_EQ(Settings::getInt("Vehicle4"), 0);
    garage->NextBtnFun();
    // The same choice is stored twice with different bases: "Vehicle" counts from 1 and "texture"
    // from 0, so index 3 gives 4 and 3. Ownership isn't required at this point.
    EXPECT_EQ(Settings::getInt("Vehicle"), 4);
    EXPECT_EQ(Settings::getInt("texture"), 3);
    EXPECT_EQ(visibleModels(), std::vector<int>{0});
    // The split screen is up at once while the garage panel stays active beneath it; the change to
    // level selection comes later.
    EXPECT_TRUE(shown("/Canvas/SplitScreen"));
    EXPECT_TRUE(shown("/Canvas/GaragePanel"));

    // At 60 frames a second, 72 frames are 1.2 s, and the 78 further down bring the total to 150,
    // or 2.5 s. By the first point the screens have been swapped behind the split screen, and by
    // the second it is gone.
    frames(72);  // 1.2 s
    EXPECT_FALSE(shown("/Canvas/GaragePanel"));
    EXPECT_FALSE(shown("/GarageScript"));
    EXPECT_FALSE(shown("/Garage3D"));
    EXPECT_TRUE(shown("/LevelSelectionScript"));
    EXPECT_TRUE(shown("/Canvas/LevelSelectionPanel"));
    EXPECT_FALSE(shown("/MainMenuScript"));
    EXPECT_TRUE(shown("/Canvas/SplitScreen"));
    frames(78);  // 2.5 s in all
    EXPECT_FALSE(shown("/Canvas/SplitScreen"));
}

TEST_F(Garage, BackLeavesOnlyTheFirstModelAndReopensOnItWithTheLastPrice) {
    showVehicle(3);
    garage->BackButtonFun();
    EXPECT_EQ(engine::Log::count("Working"), 4u);
    // Unlike Next, Back doesn't store the browsed vehicle as the choice.
    EXPECT_FALSE(Settings::hasKey("Vehicle"));
    EXPECT_TRUE(shown("/Canvas/MainMenuPanel"));
    EXPECT_TRUE(shown("/MainMenuScript"));
    EXPECT_FALSE(shown("/Canvas/GaragePanel"));
    EXPECT_FALSE(shown("/GarageScript"));
    EXPECT_FALSE(shown("/Garage3D"));
    // Back hid the models' parent, so every model would count as invisible. Showing the parent
    // again reveals which models were left switched on.
    object("/Garage3D")->setActive(true);
    EXPECT_EQ(visibleModels(), std::vector<int>{0});

    object("/GarageScript")->setActive(true);
    frames(1);
    EXPECT_EQ(garage->activeObjectIdx, 0);
    EXPECT_EQ(visibleModels(), std::vector<int>{0});
    // Reopening returns to vehicle 0 but doesn't rewrite the price label, which keeps the 2000 of
    // index 3, the last vehicle browsed.
    EXPECT_EQ(priceText(), "$2000");
    EXPECT_FALSE(garage->lockedImage->activeSelf());
}

// The screen's own controls, pressed where a player presses them.
TEST_F(Garage, APlayerBrowsesBuysAndGoesBackWithTheScreensButtons) {
    // An empty result means the script ran to its end; otherwise the player's message appears in
    // the failure. The script meets the price boundary from both sides, refused at 500 and sold at
    // 501 with 1 left over, then steps back to the first vehicle before leaving.
    EXPECT_EQ(play(R"(
        click op:VehicleSelection.RightFun
        frames 1
        expect text field:VehicleSelection.price "$500"
        set int TotalEarning 500
        click op:VehicleSelection.showDialogs
        expect active field:VehicleSelection.insuficientCash true
        click op:VehicleSelection.CashOKBtnFun
        expect active field:VehicleSelection.insuficientCash false
        set int TotalEarning 501
        click op:VehicleSelection.showDialogs
        expect active field:VehicleSelection.unlockDialog true
        click op:VehicleSelection.UnlockYesFun
        expect text field:VehicleSelection.totalEarningTxt " 1 $"
        frames 1
        expect int TotalEarning 1
        expect int Vehicle2 1
        expect active field:VehicleSelection.lockedImage false
        expect text field:VehicleSelection.totalEarningTxt " $ 1"
        click op:VehicleSelection.LeftFun
        click op:VehicleSelection.BackButtonFun
        expect active /Canvas/MainMenuPanel true
        expect active /Canvas/GaragePanel false
    )"),
              "");
}

TEST_F(Garage, TheSharedInstanceGoesWithTheScene) {
    // Checked first so that the empty instance at the end shows a real change made by loading the
    // other scene.
    ASSERT_TRUE(game::VehicleSelection::instance);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("Splash"));
    frames(1);
    EXPECT_FALSE(game::VehicleSelection::instance);
}

// The ad placements' outcomes reach the garage that is live when they are raised, and only it:
// not one that comes later, and never one that is gone.
TEST_F(Garage, RewardOutcomesReachOnlyTheLiveGarage) {
    Settings::setInt("TotalEarning", 100);
    platform::rewardGranted().raise();
    EXPECT_EQ(Settings::getInt("TotalEarning"), 500);
    EXPECT_TRUE(shownIn("RewardedSuccess"));
    platform::rewardFailed().raise();
    EXPECT_TRUE(shownIn("RewardedFailed"));

    // Repeated loads would expose handlers piling up: each round must find both events empty
    // without a garage and exactly one rewardGranted handler with a new one.
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("Splash"));
        frames(1);
        EXPECT_TRUE(platform::rewardGranted().empty()) << "load " << load;
        EXPECT_TRUE(platform::rewardFailed().empty()) << "load " << load;
        // Raised while no garage exists, so nobody may receive these, and the garage loaded next
        // must not get them late. The cash therefore stays at the 500 reached before the loop.
        platform::rewardGranted().raise();
        platform::rewardFailed().raise();
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        object("/GarageScript")->setActive(true);
        frames(1);
        EXPECT_EQ(platform::rewardGranted().size(), 1u) << "load " << load;
    }
    EXPECT_EQ(Settings::getInt("TotalEarning"), 500);
    // Uses activeSelf because the loop switches on GarageScript but not GaragePanel; a hidden
    // parent could otherwise hide a dialog that was wrongly switched on.
    EXPECT_FALSE(object(std::string(kPanel) + "RewardedFailed")->activeSelf());
}

// A garage whose scene left references and list entries out: every operation and frame stops
// where a reference is missing instead of failing.
TEST_F(Garage, MissingReferencesStopOperationsQuietly) {
    auto* bare = engine::GameObject::create("Bare")->addComponent<game::VehicleSelection>();
    auto* model = engine::GameObject::create("Model");
    bare->vehicleList = {model, nullptr};
    bare->vehiclepricetext = {0};
    // Index 5 lies beyond both the two model entries, one of them null, and the single price, so
    // each list lookup meets a missing entry as well as the unset references.
    bare->activeObjectIdx = 5;
    Settings::setInt("TotalEarning", 5000);
    frames(1);
    // Goes through the operations by reflection, so one registered later is covered without
    // changing this test.
    for (const std::string& op : engine::opNames(*bare)) {
        std::string error;
        EXPECT_TRUE(engine::callOp(*bare, op, {}, &error)) << op << ": " << error;
    }
    // Longer than the 150 frames the switch to level selection needs, so delayed work started by
    // the operations also runs against the missing references.
    frames(200);
    // The net change is one reward of 400; the purchase operations took nothing.
    EXPECT_EQ(Settings::getInt("TotalEarning"), 5400);
}

}  // namespace

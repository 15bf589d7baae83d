// The back key (Escape; the phone's back button) on every screen: one press does one thing,
// an open dialog closes before its screen goes back, and nothing is pressed through an ad.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "game/screens/main_menu.h"
#include "game/screens/vehicle_selection.h"
#include "platform/ads/ad_overlay.h"
#include "tests/game/fixtures/driving_level_fixture.h"
#include "tests/game/game_fixture.h"

namespace {

// Full paths in the MainMenu scene. The dialogs are children of the menu panel, so hiding the
// panel also makes them count as not shown.
constexpr const char* kMenuPanel = "/Canvas/MainMenuPanel";
constexpr const char* kExitDialog = "/Canvas/MainMenuPanel/ExitDialog";
constexpr const char* kRateDialog = "/Canvas/MainMenuPanel/RateUsDialog";
constexpr const char* kMenuSettings = "/Canvas/MainMenuPanel/SettingsPanel";
constexpr const char* kGarage = "/Canvas/GaragePanel";
constexpr const char* kLevels = "/Canvas/LevelSelectionPanel";
constexpr const char* kMenuLoading = "/Canvas/LoadingPanel";

engine::GameObject* object(const std::string& path) {
    // Inactive objects are included because a closed dialog must still be found before it can be
    // reported as hidden.
    engine::GameObject* go = engine::World::current().findIncludingInactive(path);
    EXPECT_NE(go, nullptr) << path;
    return go;
}

bool shown(const std::string& path) {
    // True when the object and its whole chain of parents are active, so a dialog left open inside
    // a hidden panel counts as not shown.
    return object(path)->activeInHierarchy();
}

void show(const std::string& path) {
    // Sets the object's own flag without going through the game's code for opening it. The parent
    // panel must already be active for the dialog to appear, which is why cases move to the right
    // screen first.
    object(path)->setActive(true);
}

// What the screen should show after the press, path by path.
struct Shown {
    const char* path;
    bool active;
};

// A full-screen ad for the length of a case.
class AdOnScreen {
public:
    AdOnScreen() : overlay_(platform::AdOverlay::fullScreen("test ad", [] {})) {}
    ~AdOnScreen() { platform::AdOverlay::remove(overlay_); }
    // Not copyable, because a second copy would remove the same overlay again when it went out of
    // scope.
    AdOnScreen(const AdOnScreen&) = delete;
    AdOnScreen& operator=(const AdOnScreen&) = delete;

private:
    engine::Ref<engine::GameObject> overlay_;
};

class BackKeyMenu : public GameFixture {
protected:
    void SetUp() override {
        // The base class goes first, since the lines below use its engine and load a scene into
        // it.
        GameFixture::SetUp();
        eng->addSystem(&input);
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        menu = object("/MainMenuScript")->getComponent<game::MainMenu>();
        ASSERT_NE(menu, nullptr);
        frames(2);
    }
    // A player's press: held for a few frames, so acting while held would show.
    void pressBack() {
        engine::Input::queueKey(engine::KeyCode::Escape, true);
        frames(4);
        engine::Input::queueKey(engine::KeyCode::Escape, false);
        frames(1);
    }
    // Looked up on each call and not stored, because the cases reload the scene and a kept
    // reference would point at the old screen.
    static game::VehicleSelection& garage() { return *game::VehicleSelection::instance; }

    engine::InputSystem input;
    game::MainMenu* menu = nullptr;
};

TEST_F(BackKeyMenu, EachScreenAndDialogTakesOnePress) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<Shown> after;
    };
    // Captures the fixture, not the menu pointer, so it uses whichever menu the current case has
    // loaded.
    auto toGarage = [this] {
        menu->CallToPlay();
        frames(1);
    };
    // Level selection is reached through the garage, as in play. The frame after each step lets
    // the new screen settle before the next call or press.
    auto toLevels = [this, toGarage] {
        toGarage();
        garage().CallToLoadLevel();
        frames(1);
    };
    // The listed paths are the ones compared; others are not looked at. During the transition to
    // the garage the press must do nothing. Level selection still shows its panel behind the
    // loading panel, because its way back takes about a second, far longer than the five frames of
    // a press.
    const Case cases[] = {
        {"main menu", [] {}, {{kExitDialog, true}, {kMenuPanel, true}}},
        {"exit dialog stays open", [] { show(kExitDialog); }, {{kExitDialog, true}}},
        {"rating prompt",
         [] { show(kRateDialog); },
         {{kRateDialog, false}, {kExitDialog, false}, {kMenuPanel, true}}},
        {"settings panel",
         [] { show(kMenuSettings); },
         {{kMenuSettings, false}, {kExitDialog, false}}},
        {"transition to the garage",
         [this] {
             menu->Play();
             frames(1);
         },
         {{kExitDialog, false}, {"/Canvas/SplitScreen", true}}},
        {"garage",
         toGarage,
         {{kGarage, false}, {kMenuPanel, true}, {kExitDialog, false}, {"/MainMenuScript", true}}},
        {"garage unlock dialog",
         [this, toGarage] {
             toGarage();
             show("/Canvas/GaragePanel/UnlockDialog");
         },
         {{"/Canvas/GaragePanel/UnlockDialog", false}, {kGarage, true}, {kMenuPanel, false}}},
        {"garage insufficient cash",
         [this, toGarage] {
             toGarage();
             show("/Canvas/GaragePanel/InsufficientCash");
         },
         {{"/Canvas/GaragePanel/InsufficientCash", false}, {kGarage, true}}},
        {"garage reward panel",
         [this, toGarage] {
             toGarage();
             show("/Canvas/GaragePanel/RewardedSuccess");
         },
         {{"/Canvas/GaragePanel/RewardedSuccess", false}, {kGarage, true}}},
        {"garage failed reward panel",
         [this, toGarage] {
             toGarage();
             show("/Canvas/GaragePanel/RewardedFailed");
         },
         {{"/Canvas/GaragePanel/RewardedFailed", false}, {kGarage, true}}},
        {"level selection", toLevels, {{kMenuLoading, true}, {kLevels, true}}},
        {"level lock dialog",
         [this, toLevels] {
             toLevels();
             show("/Canvas/LevelSelectionPanel/LockDialog");
         },
         {{"/Canvas/LevelSelectionPanel/LockDialog", false},
          {kLevels, true},
          {kMenuLoading, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case keeps dialogs and panels opened by one case out of the next. The
        // old menu object goes with its scene, so the pointer has to be fetched again.
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        menu = object("/MainMenuScript")->getComponent<game::MainMenu>();
        frames(2);
        c.setUp();
        pressBack();
        for (const Shown& s : c.after) {
            EXPECT_EQ(shown(s.path), s.active) << s.path;
        }
    }
}

TEST_F(BackKeyMenu, LevelSelectionGoesBackAfterItsSecondAndTheMenuWaitsForANewPress) {
    menu->CallToPlay();
    frames(1);
    garage().CallToLoadLevel();
    frames(1);
    engine::Input::queueKey(engine::KeyCode::Escape, true);
    // At 60 frames a second 75 frames are 1.25 seconds, enough for a one-second wait to end while
    // the key is still down. The menu thus comes back under a held key and must not take it as a
    // press of its own.
    frames(75);  // held through the back routine's second
    EXPECT_TRUE(shown(kMenuPanel));
    EXPECT_FALSE(shown(kLevels));
    EXPECT_FALSE(shown(kExitDialog)) << "the press that left level selection";
    engine::Input::queueKey(engine::KeyCode::Escape, false);
    // The release gets a frame of its own, so that the next key-down is seen as a new press.
    frames(1);
    pressBack();
    EXPECT_TRUE(shown(kExitDialog));
}

TEST_F(BackKeyMenu, ATapShorterThanAFrameStillCounts) {
    // Both events are queued before a frame runs, so the key is down and up again within one
    // frame. Code that asked only whether the key is held at the end of the frame would miss it.
    const auto tap = [this] {
        engine::Input::queueKey(engine::KeyCode::Escape, true);
        engine::Input::queueKey(engine::KeyCode::Escape, false);
        frames(2);
    };
    tap();
    EXPECT_TRUE(shown(kExitDialog));
    // Closes the dialog by calling its No button's handler, so the second tap starts from the
    // garage with no dialog left over.
    menu->ExitDialogNoButton();
    menu->CallToPlay();
    frames(1);
    tap();
    EXPECT_TRUE(shown(kMenuPanel));
    EXPECT_FALSE(shown(kGarage));
    // The tap that left the garage is used up; the menu it uncovers must not open its exit dialog
    // with it.
    EXPECT_FALSE(shown(kExitDialog));
}

TEST_F(BackKeyMenu, NothingIsPressedThroughAFullScreenAd) {
    menu->CallToPlay();
    frames(1);
    {
        // The ad lives until the closing brace, so the steps after this block run with the screen
        // uncovered.
        AdOnScreen ad;
        frames(1);
        pressBack();
        EXPECT_TRUE(shown(kGarage));
        EXPECT_FALSE(shown(kMenuPanel));
    }
    // Returns to the main menu by direct calls, so that the setup for the second half does not
    // itself depend on the back key.
    menu->gameObject().setActive(true);
    object(kMenuPanel)->setActive(true);
    garage().BackButtonFun();
    frames(1);
    AdOnScreen ad;
    frames(1);
    // Without the ad this same press would open the exit dialog, as the main menu case of the
    // first test shows.
    pressBack();
    EXPECT_FALSE(shown(kExitDialog)) << "main menu under an ad";
}

class BackKeyDriving : public DrivingLevel {
protected:
    // The same five-frame press as in the menu fixture, repeated here because the two fixtures
    // have different bases.
    void pressBack() {
        engine::Input::queueKey(engine::KeyCode::Escape, true);
        frames(4);
        engine::Input::queueKey(engine::KeyCode::Escape, false);
        frames(1);
    }
};

TEST_F(BackKeyDriving, EachStateOfTheLevelTakesOnePress) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<Shown> after;
        // The expected time scale after the press: 0 while the level is paused, 1 when it runs or
        // is being left.
        float timeScale;
        // The scene the press leaves for, if any.
        const char* leavesFor = nullptr;
    };
    // Pauses by a direct call, so the one back press of the case is still to come.
    auto paused = [this] {
        drive(2, 1);
        gamePlay().pauseFunction();
        frames(1);
    };
    // With settings open over the pause menu, the press closes the settings alone and time stays
    // at 0. Level complete lists no paths; it is judged by the scene it leaves for and the time
    // scale.
    const Case cases[] = {
        {"objective panel",
         [this] { open(2, 1); },
         {{"/Canvas/PlayNow", false}, {"/Canvas/Controls", true}, {"/Canvas/PauseMenu", false}},
         1.0f},
        {"driving", [this] { drive(2, 1); }, {{"/Canvas/PauseMenu", true}}, 0.0f},
        {"paused", paused, {{"/Canvas/PauseMenu", false}}, 1.0f},
        {"settings over the pause menu",
         [this, paused] {
             paused();
             show("/Canvas/PauseMenu/SettingsPanel");
         },
         {{"/Canvas/PauseMenu/SettingsPanel", false}, {"/Canvas/PauseMenu", true}},
         0.0f},
        {"game over",
         [this] {
             drive(2, 1);
             gamePlay().GameFailed();
         },
         {{"/Canvas/GameOver", false}, {"/Canvas/Loading", true}},
         1.0f,
         "Splash"},
        {"level complete",
         [this] {
             drive(2, 1);
             gamePlay().LevelComplete();
         },
         {},
         1.0f,
         "Splash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::clearCapture();
        c.setUp();
        pressBack();
        for (const Shown& s : c.after) {
            EXPECT_EQ(active(s.path), s.active) << s.path;
        }
        if (c.leavesFor != nullptr) {
            // The game-over panel's way out waits out the interstitial first.
            EXPECT_TRUE(runUntilLoaded(c.leavesFor, 1, 4 * 60));
        } else {
            // With no scene to leave for, the press must have stayed inside the level.
            EXPECT_EQ(engine::SceneManager::activeScene().name(), "GamePlay3a");
        }
        EXPECT_EQ(engine::Time::timeScale(), c.timeScale);
        // The time scale is shared state and the driving case ends with it at 0, so without this
        // the next case would begin with time stopped.
        engine::Time::setTimeScale(1.0f);
    }
}

TEST_F(BackKeyDriving, AFullScreenAdTakesNoPress) {
    drive(2, 1);
    AdOnScreen ad;
    frames(1);
    pressBack();
    // The same press without an ad opens the pause menu and stops time, as the driving case above
    // shows, so both are checked here.
    EXPECT_FALSE(active("/Canvas/PauseMenu"));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

}  // namespace

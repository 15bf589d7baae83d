/*
 * Drives the first menu screen. Each enabling counts one opening and applies the rating rule, each
 * update follows the back key, and scene controls call the other public operations by name. Single
 * objects are switched through setShown, whose result some callers use as a gate, and playClick
 * gates other buttons in the same way. Play schedules two delayed calls that hand over to the
 * garage while another panel shows.
 */
#include "game/screens/main_menu.h"

#include "engine/audio/audio_fields.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/int_math.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "game/flow/scene_flow.h"
#include "game/progress/progress_keys.h"
#include "game/screens/back_key_button.h"
#include "platform/links.h"

namespace game {

void MainMenu::awake() {
    engine::Screen::setSleepTimeout(engine::Screen::kNeverSleep);
}

void MainMenu::onEnable() {
    countOpening();
}

void MainMenu::countOpening() {
    // A fresh install starts at 1, so openings 1 and 2 pass quietly and opening 3 shows the
    // prompt, as do 6 and 9 while the player has not rated.
    const int opening = engine::Settings::getInt(keys::ShowRateDialog, defaults::ShowRateDialog);
    const int rated = engine::Settings::getInt(keys::AlreadyRated);
    if (rated == 0 && opening % kRatePromptEvery == 0 &&
        !setShown(RateUsDialog, "RateUsDialog", true)) {
        // Leaves the counter alone when the dialog reference is unset, so the next opening tries
        // the same number again.
        return;
    }
    if (rated == 1 && !setShown(RateUsDialog, "RateUsDialog", false)) {
        return;
    }
    // Wraps at the largest int, where a plain addition would be undefined behaviour.
    engine::Settings::setInt(keys::ShowRateDialog, engine::wrappingAdd(opening, 1));
}

void MainMenu::onDisable() {
    // A release that happens while this screen is disabled goes unseen by update, so a hold kept
    // here would reopen the exit dialog on return.
    backHeld_ = false;
}

void MainMenu::update() {
    // The device's back key arrives as Escape. The exit dialog shows every frame of a hold that
    // began here: not one whose press a dialog's button took, that began on another screen, or
    // that fell on a panel or ad covering the menu.
    if (engine::Input::getKeyDown(engine::KeyCode::Escape) && reachedByBackKey() &&
        engine::Input::takeKeyDown(engine::KeyCode::Escape)) {
        // Taking the press is the last of the three tests, so one that cannot reach the menu stays
        // available to others.
        backHeld_ = true;
    }
    if (backHeld_) {
        setShown(exitDialog, "exitDialog", true);
    }
    // After showing, so that a tap shorter than a frame still opens the dialog.
    if (!engine::Input::getKey(engine::KeyCode::Escape)) {
        backHeld_ = false;
    }
}

bool MainMenu::reachedByBackKey() const {
    // With no panel set there is nothing to test for cover, so the press counts as reaching the
    // menu.
    return !MainMenupanel || backKeyReaches(*MainMenupanel);
}

void MainMenu::ShowRateDialog() {
    setShown(RateUsDialog, "RateUsDialog", true);
}

void MainMenu::RateUsButton() {
    // The rating is recorded and the link opened only if the click could play.
    if (playClick()) {
        engine::Settings::setInt(keys::AlreadyRated, 1);
        engine::Application::openURL(platform::Links::get().rate);
    }
}

void MainMenu::RateUsNow() {
    // Recorded before the dialog is closed, so the prompt stops for good even if the switch fails;
    // the link does need the switch to succeed.
    engine::Settings::setInt(keys::AlreadyRated, 1);
    if (setShown(RateUsDialog, "RateUsDialog", false)) {
        engine::Application::openURL(platform::Links::get().rate);
    }
}

void MainMenu::Exit() {
    setShown(exitDialog, "exitDialog", true);
}

void MainMenu::ExitDialogYesButton() {
    if (playClick()) {
        engine::Application::quit();
    }
}

void MainMenu::ExitDialogNoButton() {
    if (playClick()) {
        setShown(exitDialog, "exitDialog", false);
    }
}

void MainMenu::Play() {
    if (!setShown(SplitScreenPanel, "SplitScreenPanel", true)) {
        return;
    }
    // The screens change over at 1.3 seconds and the split screen panel goes at 2.5, so it stays
    // up for 1.2 seconds over the garage. Both calls are made by name and must match the
    // operations registered in reflect.
    engine::invoke(this, "CallToPlay", kGarageDelaySeconds);
    engine::invoke(this, "OffSplitScreen", kSplitScreenSeconds);
}

void MainMenu::CallToPlay() {
    // Switches off the level selection pair as well, so the garage is the only one of these three
    // screens left on.
    Switches(kTypeName)
        .off(mainmenuscript, "mainmenuscript")
        .on(VehicleSelectionAScript, "VehicleSelectionAScript")
        .off(MainMenupanel, "MainMenupanel")
        .on(VehicleSelectionPanel, "VehicleSelectionPanel")
        .off(LevelSelectionScript, "LevelSelectionScript")
        .off(LevelSelectionPanel, "LevelSelectionPanel");
}

void MainMenu::OffSplitScreen() {
    setShown(SplitScreenPanel, "SplitScreenPanel", false);
}

void MainMenu::MoreAppButton() {
    if (playClick()) {
        engine::Application::openURL(platform::Links::get().moreGames);
    }
}

void MainMenu::donate() {
    if (playClick()) {
        engine::Application::openURL(platform::Links::get().donate);
    }
}

void MainMenu::fullversion() {
    if (playClick()) {
        engine::Application::openURL(platform::Links::get().fullVersion);
    }
}

bool MainMenu::setShown(const engine::Ref<engine::GameObject>& obj, const char* field, bool shown) {
    return Switches(kTypeName).set(obj, field, shown).ok();
}

// A false result makes the calling button do nothing more, so an object without a sound source has
// dead exit and link buttons.
bool MainMenu::playClick() {
    auto* source = getComponent<engine::AudioSource>();
    if (source == nullptr) {
        engine::Log::warning(std::string(kTypeName) + ": " + gameObject().name() +
                             " has no AudioSource for the click");
        return false;
    }
    source->playOneShot(click);
    return true;
}

void MainMenu::reflect(engine::Reflector& r) {
    r.field("exitDialog", exitDialog)
        .field("MainMenupanel", MainMenupanel)
        .field("mainmenuscript", mainmenuscript)
        .field("VehicleSelectionPanel", VehicleSelectionPanel)
        .field("VehicleSelectionAScript", VehicleSelectionAScript)
        .field("LevelSelectionPanel", LevelSelectionPanel)
        .field("LevelSelectionScript", LevelSelectionScript)
        .field("SplitScreenPanel", SplitScreenPanel)
        .field("RateUsDialog", RateUsDialog)
        .field("click", click);
    // CallToPlay and OffSplitScreen are listed for the delayed calls in Play.
    r.op("ShowRateDialog", &MainMenu::ShowRateDialog)
        .op("RateUsButton", &MainMenu::RateUsButton)
        .op("RateUsNow", &MainMenu::RateUsNow)
        .op("Exit", &MainMenu::Exit)
        .op("ExitDialogYesButton", &MainMenu::ExitDialogYesButton)
        .op("ExitDialogNoButton", &MainMenu::ExitDialogNoButton)
        .op("Play", &MainMenu::Play)
        .op("CallToPlay", &MainMenu::CallToPlay)
        .op("OffSplitScreen", &MainMenu::OffSplitScreen)
        .op("MoreAppButton", &MainMenu::MoreAppButton)
        .op("donate", &MainMenu::donate)
        .op("fullversion", &MainMenu::fullversion);
}

}  // namespace game

/*
 * Runs the level list: it reads how many levels are open, hides that many lock marks, shows the
 * records of won levels and turns a pressed level name into a scene load. The open count is cached
 * in unlockLevelNum, which both the lock check and the record display compare against, so it must
 * be current before either runs. Both ways out show the loading object first and go no further
 * when that switch fails.
 */
#include "game/screens/level_selection.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "engine/audio/audio_fields.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/store/settings_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/driving/medal_times.h"
#include "game/driving/run_timer.h"
#include "game/flow/scene_flow.h"
#include "game/progress/progress.h"
#include "game/progress/run_keys.h"

namespace game {
namespace {

// Decimal digits, optionally signed, that fit in 32 bits and name a level (1 or more). Level 0
// or below would reach the driving scene as a list entry below 0, so it is no level either.
std::optional<int> parseLevelNumber(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    // from_chars accepts a minus sign but no plus, hence the skip above. "+3" gives 3; "3a" stops
    // before the end and is refused; "-2" parses but falls below 1.
    auto [stop, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc{} || stop != end || value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void Levelselection::awake() {
    engine::Screen::setSleepTimeout(engine::Screen::kNeverSleep);
}

// Reads the open count again on each enabling, so progress made elsewhere shows up when the player
// returns to this screen.
void Levelselection::onEnable() {
    const int unlocked = Progress::current().openLevels();
    levelNum = 1;
    unlockLevelNum = unlocked;
    unlockLevels(unlockLevelNum);
    showRecords();
}

void Levelselection::LoadLevel(const std::string& levelName) {
    playClick();
    const std::optional<int> level = parseLevelNumber(levelName);
    if (!level) {
        engine::Log::warning("Levelselection: \"" + levelName + "\" is not a level number");
        return;
    }
    levelNum = *level;
    engine::Log::info(std::to_string(levelNum));
    // Runs for a locked level too, since the lock check comes afterwards.
    Progress::current().chooseLevel(levelNum);
    // With 3 levels open, level 3 passes and level 4 brings up the lock dialog.
    if (unlockLevelNum < levelNum) {
        Switches("Levelselection").on(lockDialog, "lockDialog");
        return;
    }
    // The dialog may still be open from an earlier press on a locked level. Loading depends on
    // this switch succeeding, so an unset lockDialog reference also stops the level from starting.
    if (Switches("Levelselection").off(lockDialog, "lockDialog").ok()) {
        nextButtonFunction();
    }
}

void Levelselection::OkButtonClick() {
    playClick();
    Switches("Levelselection").off(lockDialog, "lockDialog");
}

void Levelselection::unlocklevelbutton() {
    playClick();
    // The cached count is replaced before the refresh, because showRecords hides the record of any
    // level above it.
    unlockLevelNum = Progress::current().unlockOneMore();
    unlockLevels(unlockLevelNum);
    showRecords();
}

void Levelselection::BackButton() {
    playClick();
    if (Switches("Levelselection").on(loading, "loading").ok()) {
        startRoutine(backRoutine());
    }
}

// Hides the lock marks of the first num buttons and never shows one again. With num 3 it handles
// entries 0 to 2, which are levels 1 to 3; a num beyond the list stops at its end. The signed
// comparison makes a zero or negative num do nothing. The first missing button or mark ends the
// loop, leaving later marks as they were.
void Levelselection::unlockLevels(int num) {
    for (size_t j = 0; j < levelButton.size() && static_cast<long long>(j) < num; ++j) {
        engine::Button* button = levelButton[j].get();
        if (button == nullptr) {
            engine::Log::warning("Levelselection: levelButton " + std::to_string(j) +
                                 " is not set");
            return;
        }
        engine::Transform* mark = button->transform().child(kLockMarkChild);
        if (mark == nullptr) {
            engine::Log::warning("Levelselection: levelButton " + std::to_string(j) +
                                 " has no lock mark");
            return;
        }
        mark->gameObject().setActive(false);
    }
}

// Unlike unlockLevels, this skips a button that is unset or has no record child and carries on
// with the rest.
void Levelselection::showRecords() {
    for (size_t j = 0; j < levelButton.size(); ++j) {
        engine::Button* button = levelButton[j].get();
        engine::Transform* record =
            button != nullptr ? button->transform().find(kRecordChild) : nullptr;
        if (record == nullptr) {
            continue;
        }
        const int level = static_cast<int>(j) + 1;
        const std::string bestKey = keys::bestTime(level);
        // A locked level shows only its lock, whatever it once held.
        const bool shown = level <= unlockLevelNum && engine::Settings::hasKey(bestKey);
        record->gameObject().setActive(shown);
        if (!shown) {
            continue;
        }
        // Reads as 0 when no medal was stored, so a won level can show its time with the badge
        // hidden.
        const int medal = engine::Settings::getInt(keys::medal(level));
        if (engine::Transform* badge = record->find("Medal")) {
            badge->gameObject().setActive(medal != NoMedal);
        }
        if (engine::Transform* fill = record->find("Medal/Fill")) {
            if (auto* image = fill->gameObject().getComponent<engine::Image>()) {
                image->color = medalColour(medal);
            }
        }
        if (engine::Transform* time = record->find("Time")) {
            if (auto* text = time->gameObject().getComponent<engine::Text>()) {
                // The store holds whole milliseconds and the formatter gets seconds: 83500 becomes
                // 83.5.
                text->text = formatRunTime(engine::Settings::getInt(bestKey) / 1000.0);
            }
        }
    }
}

void Levelselection::nextButtonFunction() {
    if (Switches("Levelselection").on(loading, "loading").ok()) {
        startRoutine(loadSceneRoutine(kDrivingScene));
    }
}

void Levelselection::playClick() {
    // Without an audio source the click is silent and the caller's action still goes ahead.
    if (auto* source = getComponent<engine::AudioSource>()) {
        source->playOneShot(click);
    }
}

// Keeps the loading object up for one second, then switches the main menu on before this screen
// goes off.
engine::Routine Levelselection::backRoutine() {
    co_await engine::waitSeconds(kBackDelaySeconds);
    // Switching this component's own object off ends the routine after this step list.
    Switches("Levelselection")
        .on(mainMenuScript, "mainMenuScript")
        .on(mainMenuPanel, "mainMenuPanel")
        .off(levelSelectionScript, "levelSelectionScript")
        .off(levelSelectionPanel, "levelSelectionPanel")
        .off(loading, "loading");
}

void Levelselection::reflect(engine::Reflector& r) {
    r.field("click", click)
        .field("levelButton", levelButton)
        .field("loading", loading)
        .field("levelNum", levelNum)
        .field("unlockLevelNum", unlockLevelNum)
        .field("lockDialog", lockDialog)
        .field("levelSelectionPanel", levelSelectionPanel)
        .field("levelSelectionScript", levelSelectionScript)
        .field("mainMenuPanel", mainMenuPanel)
        .field("mainMenuScript", mainMenuScript);
    // Scene controls find these operations by their strings, so renaming one here breaks the
    // controls that use it.
    r.op("LoadLevel", &Levelselection::LoadLevel)
        .op("OkButtonClick", &Levelselection::OkButtonClick)
        .op("unlocklevelbutton", &Levelselection::unlocklevelbutton)
        .op("BackButton", &Levelselection::BackButton)
        .op("unlockLevels", &Levelselection::unlockLevels)
        .op("nextButtonFunction", &Levelselection::nextButtonFunction);
}

}  // namespace game

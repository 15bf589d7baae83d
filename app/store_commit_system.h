#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"

namespace app {

// What the player reads when progress stops reaching the disk.
inline constexpr const char* kSaveFailedNotice = "Progress can't be saved right now";
// The sentence about a damaged save, told once when the main menu is next up.
inline constexpr const char* kRestoredNoticeStart =
    "Your save was damaged, so progress was restored from ";
inline constexpr const char* kNotRecoveredNotice =
    "Your save was damaged and could not be recovered, so the game starts fresh.";
inline constexpr const char* kLogSetAsideNotice =
    "Your save's log was out of date and was set aside; your progress is as last saved.";
// Long enough to read a whole sentence.
inline constexpr float kRecoveryNoticeSeconds = 8.0f;
// How long quitting keeps trying to save before it gives up on the changes.
inline constexpr double kQuitCommitSeconds = 2.0;

// The sentence for what opening did about a damaged save; empty when there was nothing to tell.
std::string recoveryNotice(const engine::SettingsStore::Recovery& recovery);

// Commits the settings store at the end of every frame, backing off while it cannot be written,
// keeps its rolling backups, and tells the player once each time saving stops and once, in the
// main menu, when a damaged save was replaced.
class StoreCommitSystem : public engine::FrameSystem {
public:
    void endFrame() override;
    // A phone may end a background app without a word, and the retry clock stops with the game,
    // so what is pending is saved now.
    void enterBackground() override;

    // The last commit before the process ends: tries again for up to `seconds` and then logs an
    // error naming every key whose change is lost. False when something was lost.
    static bool commitAtQuit(engine::SettingsStore& store, double seconds = kQuitCommitSeconds);

private:
    int stopsShown_ = 0;
    bool recoveryShown_ = false;
};

}  // namespace app

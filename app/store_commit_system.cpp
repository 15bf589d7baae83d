/*
 * Drives the settings store from the frame loop and tells the player about trouble with it.
 * endFrame lets the store commit and back up when due, then compares the store's count of saving
 * stops and its recovery record with what has been shown already, so that a notice is not repeated
 * every frame. enterBackground commits at once instead of waiting until a commit is due.
 * commitAtQuit is static, takes the store as an argument and blocks its thread while it retries.
 */
#include "app/store_commit_system.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/notice.h"
#include "game/flow/splash.h"

namespace app {
namespace {

// "31 Dec 2026, 23:40" in local time.
std::string dayAndTime(int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    char text[32] = {};
    // A time of 0 gives no text, as does a failed conversion or a result too long for the buffer;
    // recoveryNotice then picks the sentence without a date.
    if (secondsSince1970 == 0 || localtime_r(&t, &local) == nullptr ||
        std::strftime(text, sizeof text, "%b %Y, %H:%M", &local) == 0) {
        return "";
    }
    return std::to_string(local.tm_mday) + " " + text;
}

}  // namespace

std::string recoveryNotice(const engine::SettingsStore::Recovery& recovery) {
    using Kind = engine::SettingsStore::Recovery::Kind;
    switch (recovery.kind) {
        case Kind::Restored: {
            const std::string when = dayAndTime(recovery.takenAt);
            return when.empty() ? "Your save was damaged, so progress was restored from a backup."
                                : kRestoredNoticeStart + when + ".";
        }
        case Kind::Fresh:
            return kNotRecoveredNotice;
        case Kind::LogSetAside:
            return kLogSetAsideNotice;
        case Kind::None:
            break;
    }
    return "";
}

void StoreCommitSystem::endFrame() {
    engine::SettingsStore& store = engine::Settings::store();
    // Unscaled, so that a paused game keeps retrying and backing up; fixed-step runs keep it
    // deterministic.
    const double now = engine::Time::unscaledTimeAsDouble();
    store.commitIfDue(now);
    store.backupIfDue(now);
    // A count rather than a flag, so saving that recovers and stops again is told again, while two
    // stops within one frame show one notice.
    if (store.savingStops() > stopsShown_) {
        stopsShown_ = store.savingStops();
        engine::Notice::show(kSaveFailedNotice);
    }
    if (!recoveryShown_ && store.recovery().kind != engine::SettingsStore::Recovery::Kind::None &&
        engine::SceneManager::activeScene().name() == game::Splash::kMenuScene) {
        recoveryShown_ = true;
        const std::string sentence = recoveryNotice(store.recovery());
        engine::Log::warning(sentence);
        engine::Notice::show(sentence, kRecoveryNoticeSeconds);
    }
}

void StoreCommitSystem::enterBackground() {
    engine::Settings::store().commit();
}

bool StoreCommitSystem::commitAtQuit(engine::SettingsStore& store, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto giveUpAt = Clock::now() + std::chrono::duration<double>(seconds);
    // Often a moment is all it takes: another program holding the file, a disk being freed.
    constexpr auto kPause = std::chrono::milliseconds(100);
    while (!store.commit()) {
        // Checked after a try, so even 0 seconds gives one commit; with 2 seconds and pauses of
        // 0.1 there are about 20 tries if each fails at once.
        if (Clock::now() >= giveUpAt) {
            std::string keys;
            for (const std::string& key : store.pendingKeys()) {
                keys += (keys.empty() ? "'" : ", '") + key + "'";
            }
            engine::Log::engineError("settings store " + store.file().string() +
                                     ": could not save at quit; lost the changes to " + keys);
            return false;
        }
        std::this_thread::sleep_for(kPause);
    }
    return true;
}

}  // namespace app

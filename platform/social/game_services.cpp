/*
 * Simulates a game service's sign-in and achievements view from a supplied configuration.
 * authenticate() queues a callback and sets a due time, and poll() reposts itself to the
 * main-thread queue until that time, when finishSignIn() answers everyone waiting. A generation
 * number ties each posted poll to the configuration it began under.
 */
#include "platform/social/game_services.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/store/settings_store.h"
#include "platform/social/achievements_overlay.h"

namespace platform {

bool Achievement::isUnlocked() const {
    if (unlocked) {
        return true;
    }
    // Without this check an achievement with no keys would pass the loop below and count as
    // unlocked.
    if (progressKeys.empty()) {
        return false;
    }
    for (const std::string& key : progressKeys) {
        // Every key must reach the threshold: with `atLeast` 3, values 3 and 2 stay locked.
        if (engine::Settings::getInt(key, 0) < atLeast) {
            return false;
        }
    }
    return true;
}

GameServices& GameServices::instance() {
    return engine::Context::current().state<GameServices>();
}

void GameServices::configure(Config config) {
    config_ = std::move(config);
    signedIn_ = config_.signedInAtStart;
    // Callbacks still waiting are dropped without being called.
    waiting_.clear();
    shownCount_ = 0;
    // Polls already posted for an earlier sign-in see the change and stop.
    ++generation_;
    AchievementsOverlay::hide();
}

void GameServices::authenticate(std::function<void(bool)> done) {
    waiting_.push_back(std::move(done));
    // A sign-in is already under way, so this caller shares its result and due time.
    if (waiting_.size() > 1) {
        return;
    }
    engine::Log::engineInfo("game services: signing in");
    signInDue_ = engine::Time::unscaledTimeAsDouble() + config_.signInDelaySeconds;
    const unsigned generation = generation_;
    engine::MainThread::post([this, generation] {
        if (generation == generation_) {
            poll();
        }
    });
}

void GameServices::poll() {
    if (engine::Time::unscaledTimeAsDouble() >= signInDue_) {
        finishSignIn();
        return;
    }
    const unsigned generation = generation_;
    engine::MainThread::post([this, generation] {
        if (generation == generation_) {
            poll();
        }
    });
}

void GameServices::finishSignIn() {
    const bool ok = config_.signInSucceeds;
    // A failed attempt does not sign out a player who is already signed in.
    signedIn_ = signedIn_ || ok;
    engine::Log::engineInfo(std::string("game services: sign-in ") + (ok ? "succeeded" : "failed"));
    std::vector<std::function<void(bool)>> done;
    // Emptied before the calls, so a callback that calls authenticate() starts a new sign-in and
    // leaves this loop's list alone.
    done.swap(waiting_);
    for (auto& d : done) {
        if (d) {
            d(ok);
        }
    }
}

void GameServices::showAchievementsUI() {
    // Counts requests, signed in or not; hiding the view does not lower it.
    ++shownCount_;
    AchievementsOverlay::show(config_.achievements, signedIn_);
}

void GameServices::hideAchievementsUI() {
    AchievementsOverlay::hide();
}

bool GameServices::achievementsShown() const {
    return AchievementsOverlay::shown();
}

}  // namespace platform

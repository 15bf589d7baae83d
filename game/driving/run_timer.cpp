/*
 * Times a run by watching the scene. update() waits for the driving controls to show, then adds up
 * scaled frame time until one of the goals collected at the start loses its goal tag. The state
 * moves from waiting to running to finished and never back, so one RunTimer measures one run.
 */
#include "game/driving/run_timer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/field_traits.h"
#include "engine/core/time.h"
#include "game/driving/game_play.h"
#include "game/driving/player_triger.h"

namespace game {

void RunTimer::beginRun() {
    if (running_ || finished_) {
        return;
    }
    running_ = true;
    seconds_ = 0.0;
    goals_.clear();
    for (engine::GameObject* goal :
         engine::GameObject::findGameObjectsWithTag(PlayerTriger::kGoalTag)) {
        goals_.emplace_back(goal);
    }
}

void RunTimer::finishRun() {
    if (!running_) {
        return;
    }
    running_ = false;
    finished_ = true;
}

void RunTimer::update() {
    if (finished_) {
        return;
    }
    if (!running_) {
        const engine::GameObject* shown = watchedControls();
        if (shown != nullptr && shown->activeInHierarchy()) {
            beginRun();
        }
        // The frame that notices the controls adds no time; counting starts with the next update.
        return;
    }
    // The physics of this frame has already run, so the frame that reaches the goal counts.
    seconds_ += engine::Time::deltaTimeAsDouble();
    if (goalUsed()) {
        finishRun();
    }
}

engine::GameObject* RunTimer::watchedControls() const {
    if (controls) {
        return controls.get();
    }
    const GamePlay* play = GamePlay::instance.get();
    return play != nullptr ? play->controls.get() : nullptr;
}

bool RunTimer::goalUsed() const {
    for (const auto& goal : goals_) {
        // An empty reference is skipped, so only an object that still exists and has changed its
        // tag ends the run. With no goals collected, only a call to finishRun() ends it.
        if (goal && !goal->compareTag(PlayerTriger::kGoalTag)) {
            return true;
        }
    }
    return false;
}

void RunTimer::reflect(engine::Reflector& r) {
    r.field("controls", controls);
    r.op("beginRun", &RunTimer::beginRun).op("finishRun", &RunTimer::finishRun);
}

std::string formatRunTime(double seconds) {
    long long centis = 0;
    if (std::isfinite(seconds) && seconds > 0.0) {
        // A hair over the float's error, so 11.18 (stored as 11.17999...) still reads 11.18.
        const double c = std::floor(seconds * 100.0 + 1e-6);
        // The cap keeps the value within long long, as converting a larger double is undefined.
        // For 75.5 s the 7550 hundredths split into 1 minute, 15 seconds and 50 hundredths.
        centis = static_cast<long long>(std::fmin(c, 9.0e15));
    }
    const long long minutes = centis / 6000;
    const long long secs = (centis / 100) % 60;
    const long long hundredths = centis % 100;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", minutes, secs, hundredths);
    return text;
}

}  // namespace game

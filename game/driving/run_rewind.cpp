/*
 * Records the driven vehicle's state in a ring while it drives and puts an older one back on
 * Rewind(). update() advances a clock that stands still whenever driving is interrupted, so the
 * age of a state is measured in driven time. Rewind() takes the state pick() finds, drops the
 * newer ones and reopens the driving screen. When there is none, or restoring fails, sayNothing()
 * leaves a note that clearClosedNotes() empties later.
 */
#include "game/driving/run_rewind.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/ui_fields.h"
#include "game/driving/game_play.h"
#include "vehicle/smooth_follow.h"

namespace game {
namespace {

// A frame's float time step summed up can fall a hair short of the interval.
constexpr double kSlack = 1e-6;

bool shown(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeInHierarchy();
}

}  // namespace

vehicle::VehicleController* RunRewind::drivenVehicle() const {
    GamePlay* play = GamePlay::instance.get();
    engine::GameObject* car = play != nullptr ? play->shownCar() : nullptr;
    return car != nullptr ? car->getComponent<vehicle::VehicleController>() : nullptr;
}

void RunRewind::update() {
    // Runs before the early returns, so notes are emptied even in frames that record nothing.
    clearClosedNotes();
    GamePlay* play = GamePlay::instance.get();
    // Only driving counts: not the intro, the celebration, a failed run or a pause.
    const bool driving = play != nullptr && shown(play->controls) && !shown(play->GameOver) &&
                         !shown(play->PauseMenu) && !(failWatch && failWatch->failed);
    vehicle::VehicleController* car = driving ? drivenVehicle() : nullptr;
    if (car == nullptr) {
        return;
    }
    // States of another vehicle are useless for this one, so a change empties the ring. keepNext_
    // then stores the next valid state at once instead of after a full interval.
    if (vehicle_.get() != car) {
        vehicle_ = car;
        newest_ = -1;
        count_ = 0;
        keepNext_ = true;
    }
    const double dt = engine::Time::deltaTime();
    clock_ += dt;
    sinceKept_ += dt;
    if (!keepNext_ && sinceKept_ + kSlack < interval) {
        return;
    }
    const vehicle::VehicleController::State state = car->state();
    // Leaving sinceKept_ and keepNext_ untouched makes the next driving frame try again.
    if (!state.valid) {
        return;
    }
    newest_ = (newest_ + 1) % kCapacity;
    ring_[static_cast<size_t>(newest_)] = {state, clock_};
    count_ = count_ < kCapacity ? count_ + 1 : kCapacity;
    // The overshoot carries over so the spacing does not drift: at 0.26 s with an interval of
    // 0.25, 0.01 s remains. The max removes the tiny negative remainder kSlack can allow.
    sinceKept_ = keepNext_ ? 0.0 : std::max(sinceKept_ - interval, 0.0);
    keepNext_ = false;
}

bool RunRewind::upright(const vehicle::VehicleController::State& s) const {
    if (!s.onItsWheels()) {
        return false;
    }
    const engine::Vector3 up = s.body.up();
    // Without a fail watch, a body tilted up to 90 degrees still counts as upright.
    return failWatch ? !failWatch->upsideDown(up) : up.y >= 0.0f;
}

int RunRewind::pick(int* skipped) const {
    // Walks from newest to oldest, so the first match is the newest. Adding kCapacity keeps the
    // index from going negative: newest_ 1 and k 3 give (1 - 3 + 40) % 40 = 38.
    for (int k = 0; k < count_; ++k) {
        const int index = (newest_ - k + kCapacity) % kCapacity;
        const Kept& kept = ring_[static_cast<size_t>(index)];
        if (clock_ - kept.at + kSlack >= minimumAge && upright(kept.state)) {
            *skipped = k;
            return index;
        }
    }
    return -1;
}

void RunRewind::Rewind() {
    GamePlay* play = GamePlay::instance.get();
    vehicle::VehicleController* car = drivenVehicle();
    // Once the goal is reached the run is won; there is nothing to take back.
    const bool finished =
        play == nullptr || shown(play->GameComplete) ||
        (play->finishView() != nullptr && play->finishView()->activeInHierarchy());
    int skipped = 0;
    // The ring must belong to the car shown now; one swapped in since the last recording is not
    // given another car's state.
    const int index = finished || car == nullptr || car != vehicle_.get() ? -1 : pick(&skipped);
    if (index < 0 || !car->restore(ring_[static_cast<size_t>(index)].state)) {
        sayNothing();
        return;
    }
    const double back = clock_ - ring_[static_cast<size_t>(index)].at;
    // What came after the state put back never happened; the next rewind goes further back.
    newest_ = index;
    count_ -= skipped;
    // The restored state is now 0 seconds old, so a second Rewind straight away passes over it and
    // reaches at least minimumAge further back.
    clock_ = ring_[static_cast<size_t>(index)].at;
    sinceKept_ = 0.0;

    // play cannot be null here: a null one counts as finished, which gives index -1 and the early
    // return.
    if (play->GameOver) {
        play->GameOver->setActive(false);
    }
    if (shown(play->PauseMenu)) {
        play->resumeFunction();
    }
    if (play->controls) {
        play->controls->setActive(true);
    }
    if (failWatch) {
        failWatch->rearm();
    }
    if (engine::Camera* camera = play->drivingCamera()) {
        if (auto* follow = camera->getComponent<vehicle::SmoothFollow>()) {
            follow->snap();
        }
    }
    for (engine::Text* note : {gameOverNote.get(), pauseNote.get()}) {
        if (note != nullptr) {
            note->text.clear();
        }
    }
    char line[64];
    std::snprintf(line, sizeof line, "Rewound %.2f s", back);
    engine::Log::info(line);
}

void RunRewind::sayNothing() {
    engine::Log::info(kNothingToRewind);
    for (engine::Text* note : {gameOverNote.get(), pauseNote.get()}) {
        // A note on a hidden panel would only be wiped by the next update().
        if (note != nullptr && note->gameObject().activeInHierarchy()) {
            note->text = kNothingToRewind;
        }
    }
}

void RunRewind::clearClosedNotes() {
    for (engine::Text* note : {gameOverNote.get(), pauseNote.get()}) {
        if (note != nullptr && !note->text.empty() && !note->gameObject().activeInHierarchy()) {
            note->text.clear();
        }
    }
}

void RunRewind::reflect(engine::Reflector& r) {
    r.field("interval", interval)
        .field("minimumAge", minimumAge)
        .field("failWatch", failWatch)
        .field("gameOverNote", gameOverNote)
        .field("pauseNote", pauseNote);
    r.op("Rewind", &RunRewind::Rewind);
}

}  // namespace game

/*
 * Checks the driven car on every update and ends the run through fail() at the first condition
 * met. The private pair upsideDown_ and upsideDownSince_ carries the roof timer between updates,
 * while failed latches the outcome; rearm() clears the latch and the timer.
 */
#include "game/driving/fail_watch.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/driving/fail_reason.h"
#include "game/driving/game_play.h"
#include "game/driving/player_triger.h"

namespace game {

void FailWatch::update() {
    GamePlay* play = GamePlay::instance.get();
    // Only while the level is being driven: not during the intro, nor after the goal.
    const bool driving = play != nullptr && play->controls && play->controls->activeInHierarchy();
    engine::GameObject* car = driving ? play->shownCar() : nullptr;
    if (failed || car == nullptr) {
        upsideDown_ = false;
        return;
    }
    const engine::Transform& t = car->transform();
    // Tested before the roof, so a car that is both sunk and overturned is reported as a fall.
    if (t.position().y < waterLevel) {
        fail(*car, failReason(FailCause::Fell, t.position()));
        return;
    }
    if (!upsideDown(t.up())) {
        upsideDown_ = false;
        return;
    }
    // Scaled time, so a pause holds the count.
    const double now = engine::Time::timeAsDouble();
    if (!upsideDown_) {
        upsideDown_ = true;
        upsideDownSince_ = now;
    }
    // With a limit of 3 s, a car that rolled over at 10.0 fails on the first update at 13.0 or
    // later; one upright update in between restarts the count.
    if (now - upsideDownSince_ >= static_cast<double>(upsideDownSeconds)) {
        fail(*car, failReason(FailCause::UpsideDown, t.position()));
    }
}

void FailWatch::fail(engine::GameObject& car, const char* why) {
    // Set before anything else, so a missing trigger is warned about once instead of on each
    // update.
    failed = true;
    engine::Log::info(why);
    if (reasonText) {
        reasonText->text = why;
    }
    auto* trigger = car.getComponent<PlayerTriger>();
    if (trigger == nullptr) {
        engine::Log::warning(std::string(kTypeName) + ": " + car.name() + " has no PlayerTriger");
        return;
    }
    trigger->Fail();
}

void FailWatch::rearm() {
    failed = false;
    upsideDown_ = false;
}

void FailWatch::reflect(engine::Reflector& r) {
    r.field("waterLevel", waterLevel)
        .field("upsideDownSeconds", upsideDownSeconds)
        .field("upsideDownLimit", upsideDownLimit)
        .field("failed", failed)
        .field("reasonText", reasonText);
}

}  // namespace game

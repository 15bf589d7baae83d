/*
 * Ends a run, won or failed, for the vehicle that carries it. Touching a goal plays the clap,
 * switches the controls off, retires the goal and shows the finish view; a delayed call to
 * Complete then reports the win to the level controller. Each step depends on the ones before, so
 * a missing piece stops the sequence there.
 */
#include "game/driving/player_triger.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/driving/game_play.h"
#include "game/flow/scene_flow.h"

namespace game {
namespace {

void warn(const std::string& text) {
    engine::Log::warning(std::string(PlayerTriger::kTypeName) + ": " + text);
}

// The driving level controller, or null (with a warning) outside the driving scene.
GamePlay* controller() {
    GamePlay* play = GamePlay::instance.get();
    if (play == nullptr) {
        warn("no driving level controller (GamePlay.instance)");
    }
    return play;
}

}  // namespace

void PlayerTriger::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& goal = other.gameObject();
    if (!goal.compareTag(kGoalTag)) {
        return;
    }
    engine::Log::info("collided");
    if (!WinClap) {
        warn("WinClap is not set");
        return;
    }
    WinClap->play();
    GamePlay* play = controller();
    // Unless the controls are switched off, the goal keeps its tag and stays active.
    if (play == nullptr || !Switches(kTypeName).off(play->controls, "controls").ok()) {
        return;
    }
    // Used up: a second entry (or another of the vehicle's colliders) finds no goal here.
    goal.setTag(kUsedGoalTag);
    goal.setActive(false);
    engine::GameObject* finish = play->finishView();
    if (finish == nullptr) {
        warn("VehicleCam has no finish view (child 1)");
        return;
    }
    finish->setActive(true);
    // Called by name, so the string must stay in step with the method and its entry in reflect.
    engine::invoke(this, "Complete", kCelebrationSeconds);
}

void PlayerTriger::Complete() {
    engine::Log::info("Level Completed");
    if (GamePlay* play = controller()) {
        play->LevelComplete();
    }
}

// Ends the run at once, without the celebration or its delay.
void PlayerTriger::Fail() {
    if (GamePlay* play = controller()) {
        play->GameFailed();
    }
}

void PlayerTriger::reflect(engine::Reflector& r) {
    r.field("WinClap", WinClap);
    r.op("Complete", &PlayerTriger::Complete).op("Fail", &PlayerTriger::Fail);
}

}  // namespace game

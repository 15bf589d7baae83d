/*
 * Gameover() latches isclicked, notifies two groups of listeners in turn and schedules Reload() by
 * name.
 */
#include "game/driving/game_over_simulation.h"

#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/ui_fields.h"

namespace game {

void GameOverSimulation::Gameover() {
    if (isclicked) {
        return;
    }
    // Set before the listeners run, so a nested call returns at once.
    isclicked = true;
    // A listener may destroy this object; the reference shows that before members are touched
    // again.
    engine::Ref<GameOverSimulation> self(this);
    engine::invokeBindings(OnGameoverBindings, engine::OpArg{}, *this);
    if (!self) {
        return;
    }
    OnGameover.raise();
    if (!self) {
        return;
    }
    engine::invoke(this, "Reload", kReloadDelaySeconds);
}

void GameOverSimulation::Reload() {
    engine::SceneManager::loadScene(kReloadBuildIndex);
}

void GameOverSimulation::reflect(engine::Reflector& r) {
    r.field("OnGameover", OnGameoverBindings).field("isclicked", isclicked);
    r.op("Gameover", &GameOverSimulation::Gameover).op("Reload", &GameOverSimulation::Reload);
}

}  // namespace game

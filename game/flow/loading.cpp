/*
 * Schedules one scene change at start; the delayed call names LoadGame by the same string
 * reflect() registers.
 */
#include "game/flow/loading.h"

#include "engine/core/reflection.h"
#include "engine/core/scene_manager.h"

namespace game {

void Loading::start() {
    engine::invoke(this, "LoadGame", kDelaySeconds);
}

void Loading::LoadGame() {
    engine::SceneManager::loadScene(1);
}

void Loading::reflect(engine::Reflector& r) {
    r.op("LoadGame", &Loading::LoadGame);
}

}  // namespace game

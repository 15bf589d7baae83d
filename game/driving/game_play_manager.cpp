#include "game/driving/game_play_manager.h"

#include "engine/core/reflection.h"
#include "engine/core/scene_manager.h"

namespace game {

void GamePlayManager::Restart() {
    // The engine switches to the scene by itself once it is loaded.
    engine::SceneManager::loadSceneAsync(kScene);
}

void GamePlayManager::reflect(engine::Reflector& r) {
    r.op("Restart", &GamePlayManager::Restart);
}

}  // namespace game

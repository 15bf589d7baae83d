#pragma once

#include <vector>

#include "engine/core/game_over_source.h"
#include "engine/ui/ui_binding.h"

namespace game {

// Ends a run in game over once: tells its listeners, then 3 s later loads the scene at build
// position 1.
class GameOverSimulation : public engine::GameOverSource {
    ENGINE_COMPONENT(GameOverSimulation)
public:
    static constexpr float kReloadDelaySeconds = 3.0f;
    static constexpr int kReloadBuildIndex = 1;

    // Listeners from scene data ("OnGameover"), called before those added at run time.
    std::vector<engine::UiBinding> OnGameoverBindings;
    bool isclicked = false;

    void Gameover();
    void Reload();

    void reflect(engine::Reflector& r) override;
};

}  // namespace game

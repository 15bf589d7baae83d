#pragma once

#include "engine/core/component.h"

namespace game {

// The boot scene's component: after 3 s it loads the scene at build position 1.
class Loading : public engine::Script {
    ENGINE_COMPONENT(Loading)
public:
    static constexpr float kDelaySeconds = 3.0f;

    void start() override;
    void LoadGame();
    void reflect(engine::Reflector& r) override;
};

}  // namespace game

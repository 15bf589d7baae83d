#pragma once

#include "engine/core/component.h"

namespace game {

// A control's way to load the scene named "Gameplay".
class GamePlayManager : public engine::Script {
    ENGINE_COMPONENT(GamePlayManager)
public:
    static constexpr const char* kScene = "Gameplay";

    void Restart();

    void reflect(engine::Reflector& r) override;
};

}  // namespace game

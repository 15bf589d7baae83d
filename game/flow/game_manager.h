#pragma once

#include "engine/core/component.h"

namespace game {

// A placeholder scenes may carry; it does nothing.
class GameManager : public engine::Script {
    ENGINE_COMPONENT(GameManager)
};

}  // namespace game

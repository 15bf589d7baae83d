#pragma once

#include "engine/core/component.h"

namespace game {

// Signs the player in to the game services when its scene starts.
class PSActivate : public engine::Script {
    ENGINE_COMPONENT(PSActivate)
public:
    void start() override;
};

}  // namespace game

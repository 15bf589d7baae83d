#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

// A component that ends a run in game over. Other subsystems (the interstitial ad) keep a
// reference to it and listen, without knowing the game's own type.
class GameOverSource : public Script {
public:
    static constexpr const char* kTypeName = "game-over component";

    // Raised once when the run ends in game over.
    Event<> OnGameover;
};

}  // namespace engine

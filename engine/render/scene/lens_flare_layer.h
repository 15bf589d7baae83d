#pragma once

#include "engine/core/component.h"

namespace engine {

// Marks a camera as one that shows lens flares; this engine draws no flares, so it holds only its
// enabled switch for the game's settings to flip.
class LensFlareLayer : public Behaviour {
    ENGINE_COMPONENT(LensFlareLayer)
};

}  // namespace engine

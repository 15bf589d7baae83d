#pragma once

#include <string>

namespace engine {

// The rendering choice the player can flip while playing (shadow casters drawn combined or each
// on its own): the switch that flips it and the frame-rate readout that names it both read it
// here, so neither needs the other.
struct FeatureChoice {
    // 0: combined, 1: each on its own. Held by the engine's context, so a newly loaded scene
    // keeps it.
    static int& selection();
    // The readout's line for the current selection.
    static std::string describe();
};

}  // namespace engine

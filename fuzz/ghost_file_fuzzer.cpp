// A ghost file's bytes as the game reads them from the data directory.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/driving/ghost_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const auto run = game::decodeGhost(std::span<const uint8_t>(data, size), 0, &why);
    // A refusal always says why; an accepted ghost holds only poses the game can draw.
    if (!run) {
        if (why.empty()) {
            std::abort();
        }
        return 0;
    }
    if (run->samples.empty() || run->vehicle < 1) {
        std::abort();
    }
    for (const game::GhostSample& s : run->samples) {
        if (!std::isfinite(s.position.x + s.position.y + s.position.z) ||
            !std::isfinite(s.rotation.w + s.rotation.x + s.rotation.y + s.rotation.z) ||
            std::fabs(glm::length(s.rotation) - 1.0f) > 1e-3f) {
            std::abort();
        }
    }
    return 0;
}

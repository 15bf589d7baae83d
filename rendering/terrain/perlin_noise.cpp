/*
 * Builds the shuffled table that picks the noise's gradients, and does the x half of a sample in
 * PerlinLine's constructor, which leaves the y half to sample().
 */
#include "rendering/terrain/perlin_noise.h"

#include <array>
#include <utility>

namespace Groundcoat {
namespace {

// A fixed shuffle of 0..255, doubled so lookups need no wrap; the same on every run.
struct Permutation {
    std::array<uint8_t, 512> p{};
    Permutation() {
        std::array<uint8_t, 256> base{};
        for (int i = 0; i < 256; ++i) {
            base[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        }
        uint32_t state = 0x2545f491u;
        for (int i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            const int k = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
            std::swap(base[static_cast<size_t>(i)], base[static_cast<size_t>(k)]);
        }
        // A hash of up to 255 plus a cell of up to 255 plus 1 reaches index 511, the last entry.
        for (size_t i = 0; i < 512; ++i) {
            p[i] = base[i & 255];
        }
    }
};

const Permutation& permutation() {
    static const Permutation perm;
    return perm;
}

}  // namespace

PerlinLine::PerlinLine(float x) : perm_(permutation().p.data()) {
    const float fx = floorOf(x);
    // The mask also wraps negative cells: x = -0.25 has floor -1, so cell 255 and offset 0.75.
    const int xi = static_cast<int>(static_cast<int64_t>(fx) & 255);
    xf_ = x - fx;
    xf1_ = xf_ - 1.0f;
    u_ = fade(xf_);
    a_ = perm_[xi];
    b_ = perm_[xi + 1];
}

float perlinNoise(float x, float y) {
    return PerlinLine(x).at(y);
}

}  // namespace Groundcoat

#pragma once

#include <cstdint>

namespace engine {

// A small seeded generator (xoshiro128**): the same seed gives the same draws on every machine.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();
    // [0, 1)
    float value();
    // [min, max) for floats.
    float range(float min, float max);
    // [min, max) for integers; min when the range is empty.
    int range(int min, int max);

    // The generator behind game code's random draws, one per engine, seeded 1 at its start.
    static Random& shared();

private:
    uint32_t s_[4];
};

}  // namespace engine

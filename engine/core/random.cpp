/*
 * Draws repeatable numbers from four 32-bit state words: reseed() fills them from one 64-bit seed,
 * and value() and both range() forms each turn one next() into their result.
 */
#include "engine/core/random.h"

#include "engine/core/context.h"

namespace engine {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::reseed(uint64_t seed) {
    uint64_t x = seed;
    const uint64_t a = splitmix(x);
    const uint64_t b = splitmix(x);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::next() {
    const uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

float Random::value() {
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below
    // 1.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float Random::range(float min, float max) {
    return min + (max - min) * value();
}

int Random::range(int min, int max) {
    if (max <= min) {
        return min;
    }
    // Widened first because the full int range overflows int. For range(3, 7) the span is 4, and a
    // draw of 10 gives 3 + 10 % 4 = 5.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

namespace {
// Held by the engine's context, so every engine draws the same sequence from its start.
struct SharedRandom {
    Random value{1};
};
}  // namespace

Random& Random::shared() {
    return Context::current().state<SharedRandom>().value;
}

}  // namespace engine

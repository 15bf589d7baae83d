/*
 * Builds square four-channel textures on the CPU, either as a checker pattern or from value noise
 * that tiles, and registers the builders under names so JSON parameters can drive them. The noise
 * path hashes integer grid points, blends them into octaves, then turns the result into colour
 * bytes or slopes. Size and colour parameters are checked while the JSON is read, so the make
 * functions rely on their callers for a positive size. Each one fills the pixels first and calls
 * apply() last.
 */
#include "engine/render/assets/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/scene_document.h"

namespace engine {
namespace {

// Mixes a grid point and seed into 32 repeatable bits. Going through uint32_t keeps a negative
// coordinate from sign-extending into the upper half, and the unsigned products wrap by
// definition.
uint32_t hash3(int x, int y, uint64_t seed) {
    uint64_t h = seed * 0x9e3779b97f4a7c15ull;
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0xbf58476d1ce4e5b9ull;
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0x94d049bb133111ebull;
    h ^= h >> 31;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// Wraps the point into [0, period) before hashing, which is what makes the noise tile. C++ % keeps
// the sign, hence the second step: x = -1 with period 8 gives -1, then 7. Dropping 8 bits leaves
// 24, which a float holds exactly, so the result stays below 1.
float lattice(int x, int y, int period, uint64_t seed) {
    const int px = ((x % period) + period) % period;
    const int py = ((y % period) + period) % period;
    return static_cast<float>(hash3(px, py, seed) >> 8) * (1.0f / 16777216.0f);
}

// Eases t with zero slope at 0 and 1, so neighbouring cells join without a crease; 0.25 becomes
// 0.15625.
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Only an absent key yields the fallback; a present value of the wrong shape throws. Three
// components imply alpha 1.
Color readColor(const nlohmann::json& p, const char* key, Color fallback) {
    auto it = p.find(key);
    if (it == p.end()) {
        return fallback;
    }
    if (!it->is_array() || (it->size() != 3 && it->size() != 4)) {
        throw std::runtime_error(std::string(key) + " must be [r, g, b] or [r, g, b, a]");
    }
    Color c{(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), 1.0f};
    if (it->size() == 4) {
        c.a = (*it)[3].get<float>();
    }
    return c;
}

// The lower bound keeps the later divisions and remainders by size valid.
int readSize(const nlohmann::json& p, int fallback) {
    const int size = p.value("size", fallback);
    if (size < 1 || size > 4096) {
        throw std::runtime_error("size must be 1 to 4096");
    }
    return size;
}

// Converts to the base pointer first, so the stored pointer and its type tag name the same class.
GeneratedAsset asTexture(std::shared_ptr<Texture2D> t) {
    std::shared_ptr<Texture> base = std::move(t);
    return {base, typeid(Texture)};
}

}  // namespace

// Coordinates and period double together, so every octave repeats over the same input distance:
// with period 8, x = 8 becomes 16 in the second octave, whose period is 16. Dividing by the summed
// weights (0.75 for two octaves) keeps the result in 0 to 1.
float tilingValueNoise(float x, float y, int period, int octaves, uint64_t seed) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    float norm = 0.0f;
    for (int o = 0; o < std::max(1, octaves); ++o) {
        const float fx = std::floor(x);
        const float fy = std::floor(y);
        const int ix = static_cast<int>(fx);
        const int iy = static_cast<int>(fy);
        const float tx = smooth(x - fx);
        const float ty = smooth(y - fy);
        // A different seed per octave stops them from sharing grid values.
        const uint64_t s = seed + static_cast<uint64_t>(o) * 7919u;
        const float a = lattice(ix, iy, period, s);
        const float b = lattice(ix + 1, iy, period, s);
        const float c = lattice(ix, iy + 1, period, s);
        const float d = lattice(ix + 1, iy + 1, period, s);
        // Blends along x on both cell edges, then between those edges along y.
        sum += amplitude * ((a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty);
        norm += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
    }
    return sum / norm;
}

std::shared_ptr<Texture2D> makeCheckerTexture(int size, int cells, const Color& a, const Color& b) {
    auto t = std::make_shared<Texture2D>(size, size, true);
    // Both limits keep the divisor at least 1. 256 pixels with 8 cells gives 32 each; an uneven
    // division leaves a partial cell at the far edges.
    const int cell = std::max(1, size / std::max(1, cells));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            t->setPixel(x, y, ((x / cell + y / cell) % 2 == 0) ? a : b);
        }
    }
    t->apply();
    return t;
}

std::shared_ptr<Texture2D> makeNoiseTexture(int size, const Color& base, float variation,
                                            float scale, int octaves, uint64_t seed) {
    auto t = std::make_shared<Texture2D>(size, size, true);
    // A whole period makes the far edge meet the near one, so scale 8.7 acts as 8.
    const int period = std::max(1, static_cast<int>(scale));
    auto& px = t->pixels();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float n =
                tilingValueNoise(static_cast<float>(x) * period / size,
                                 static_cast<float>(y) * period / size, period, octaves, seed);
            // Centres the noise on 1: variation 0.3 scales the colour between 0.7 and 1.3, leaving
            // alpha alone.
            const float k = 1.0f + (n - 0.5f) * 2.0f * variation;
            const size_t i = (static_cast<size_t>(y) * size + x) * 4;
            px[i + 0] = toByte(base.r * k);
            px[i + 1] = toByte(base.g * k);
            px[i + 2] = toByte(base.b * k);
            px[i + 3] = toByte(base.a);
        }
    }
    t->apply();
    return t;
}

std::shared_ptr<Texture2D> makeNoiseNormalMap(int size, float strength, float scale,
                                              uint64_t seed) {
    auto t = std::make_shared<Texture2D>(size, size, true);
    const int period = std::max(1, static_cast<int>(scale));
    auto height = [&](int x, int y) {
        return tilingValueNoise(static_cast<float>(x) * period / size,
                                static_cast<float>(y) * period / size, period, 4, seed);
    };
    auto& px = t->pixels();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Central difference with wrapped neighbours, so slopes also match across the seam;
            // adding size - 1 avoids a negative remainder at x = 0. The size factor offsets the
            // smaller height step between texels of a larger texture.
            const float dx = (height((x + 1) % size, y) - height((x + size - 1) % size, y)) *
                             strength * size / 8.0f;
            const float dy = (height(x, (y + 1) % size) - height(x, (y + size - 1) % size)) *
                             strength * size / 8.0f;
            // The fixed z of 1 keeps the length above zero, so flat areas normalise to (0, 0, 1),
            // stored as 128, 128, 255.
            const Vector3 n = glm::normalize(Vector3(-dx, -dy, 1.0f));
            const size_t i = (static_cast<size_t>(y) * size + x) * 4;
            px[i + 0] = toByte(n.x * 0.5f + 0.5f);
            px[i + 1] = toByte(n.y * 0.5f + 0.5f);
            px[i + 2] = toByte(n.z * 0.5f + 0.5f);
            px[i + 3] = 255;
        }
    }
    t->apply();
    return t;
}

// Omitted parameters take the defaults given here. The checker ignores the seed, while both noise
// generators pass it on, so equal parameters and seed reproduce the same pixels.
void registerProceduralTextureGenerators() {
    Generators::add("texture.checker", [](const nlohmann::json& p, uint64_t) {
        return asTexture(makeCheckerTexture(readSize(p, 256), p.value("cells", 8),
                                            readColor(p, "colorA", {0.9f, 0.9f, 0.9f}),
                                            readColor(p, "colorB", {0.2f, 0.2f, 0.2f})));
    });
    Generators::add("texture.noise", [](const nlohmann::json& p, uint64_t seed) {
        return asTexture(makeNoiseTexture(
            readSize(p, 256), readColor(p, "color", {0.5f, 0.5f, 0.5f}), p.value("variation", 0.3f),
            p.value("scale", 8.0f), p.value("octaves", 4), seed));
    });
    Generators::add("texture.normalNoise", [](const nlohmann::json& p, uint64_t seed) {
        return asTexture(makeNoiseNormalMap(readSize(p, 256), p.value("strength", 1.0f),
                                            p.value("scale", 8.0f), seed));
    });
}

}  // namespace engine

/*
 * Builds tiling ground textures on the CPU from seeded value noise: a colour image and a normal
 * map for each of four materials. Both take their shape from the same relief function, so a colour
 * texture and a normal map made with the same material and seed line up, crack on crack and ripple
 * on ripple. Each pixel is computed from its u, v position alone, written as RGBA bytes, and the
 * finished texture is applied once at the end. Scene data reaches the two builders through
 * registered generators, which check the JSON parameters first and throw on bad ones.
 */
#include "rendering/terrain/ground_textures.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/scene_document.h"
#include "engine/render/assets/procedural_textures.h"

namespace Groundcoat {
namespace {

using engine::Color;
using engine::tilingValueNoise;

constexpr float kTau = 6.28318530718f;

// Clamps before scaling, so overshoot cannot wrap around in the byte; 0.5 becomes 127.5 and rounds
// to 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Callers rely on the clamp of t: the rock blend, for one, can ask for up to 1.15 when its noise
// reaches 1.
Color mix(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

// Noise over the tile at u, v in 0..1 with `cells` cells across, tiling.
float noise(float u, float v, int cells, int octaves, uint64_t seed) {
    // The cell count both scales the coordinates and sets the period. The two must agree, or the
    // noise would not repeat at the tile's edge.
    return tilingValueNoise(u * static_cast<float>(cells), v * static_cast<float>(cells), cells,
                            octaves, seed);
}

// Sharp creases where the noise crosses its middle: cracks in rock.
float ridge(float u, float v, int cells, uint64_t seed) {
    // Noise of 0.5 gives 1, and noise of 0 or 1 gives 0. Callers raise this to the 6th power to
    // thin the crease: 0.9 keeps about 0.53, while 0.5 drops to about 0.016.
    return 1.0f - std::abs(noise(u, v, cells, 3, seed) * 2.0f - 1.0f);
}

// Relief height 0..1 of a material, tiling over the unit square.
float relief(GroundMaterial m, float u, float v, uint64_t seed) {
    // The weights of each material add up to 1, which keeps the height in 0..1. Different seed
    // offsets keep the noise layers from repeating one another.
    switch (m) {
        case GroundMaterial::Rock:
            return 0.55f * noise(u, v, 4, 5, seed) +
                   0.45f * std::pow(ridge(u, v, 6, seed + 1), 6.0f);
        case GroundMaterial::Grass:
            return 0.35f * noise(u, v, 8, 2, seed) + 0.65f * noise(u, v, 64, 1, seed + 2);
        case GroundMaterial::Sand: {
            const float warp = noise(u, v, 3, 2, seed) * 1.5f;
            // Twelve whole waves fit in the tile, so the sine meets itself at v = 1; a fractional
            // count would leave a seam. The warp tiles as well and bends the ripples by up to one
            // and a half waves.
            const float ripple = 0.5f + 0.5f * std::sin((v * 12.0f + warp) * kTau);
            return 0.7f * ripple + 0.3f * noise(u, v, 48, 1, seed + 3);
        }
        case GroundMaterial::Snow:
            return 0.8f * noise(u, v, 3, 4, seed) + 0.2f * noise(u, v, 32, 1, seed + 4);
    }
    return 0.0f;
}

// An odd positive variant picks the second look and an even one the first, so 2 paints like 0 and
// 3 like 1.
Color groundColor(GroundMaterial m, int variant, float u, float v, uint64_t seed) {
    const bool second = variant % 2 == 1;
    const float h = relief(m, u, v, seed);
    switch (m) {
        case GroundMaterial::Rock: {
            const Color light =
                second ? Color{0.58f, 0.50f, 0.43f, 1} : Color{0.55f, 0.55f, 0.54f, 1};
            const Color dark =
                second ? Color{0.30f, 0.24f, 0.20f, 1} : Color{0.26f, 0.27f, 0.28f, 1};
            // Lichen shows only where its noise passes 0.62: noise of 0.8 leaves 0.18, which the
            // factor 2.5 below turns into a 45% blend. The second look has none.
            const float lichen =
                second ? 0.0f : std::max(0.0f, noise(u, v, 5, 3, seed + 9) - 0.62f);
            const Color c = mix(dark, light, 0.25f + 0.9f * noise(u, v, 4, 5, seed + 7));
            // Uses the same cells, seed offset and power as the crease term in relief, so the dark
            // lines fall exactly on the creases of the normal map. Change both together.
            const float crack = std::pow(ridge(u, v, 6, seed + 1), 6.0f);
            return mix(mix(c, Color{0.16f, 0.15f, 0.14f, 1}, crack * 0.8f),
                       Color{0.42f, 0.48f, 0.30f, 1}, lichen * 2.5f);
        }
        case GroundMaterial::Grass: {
            const Color deep =
                second ? Color{0.42f, 0.43f, 0.18f, 1} : Color{0.14f, 0.33f, 0.10f, 1};
            const Color tip =
                second ? Color{0.66f, 0.60f, 0.32f, 1} : Color{0.36f, 0.56f, 0.20f, 1};
            const float clumps = noise(u, v, 6, 3, seed + 5);
            return mix(deep, tip, 0.6f * h + 0.4f * clumps);
        }
        case GroundMaterial::Sand: {
            const Color low =
                second ? Color{0.52f, 0.45f, 0.33f, 1} : Color{0.76f, 0.67f, 0.48f, 1};
            const Color high =
                second ? Color{0.64f, 0.56f, 0.42f, 1} : Color{0.90f, 0.82f, 0.62f, 1};
            const float grain = noise(u, v, 128, 1, seed + 6);
            return mix(low, high, 0.65f * h + 0.35f * grain);
        }
        case GroundMaterial::Snow: {
            const Color shade =
                second ? Color{0.74f, 0.76f, 0.78f, 1} : Color{0.80f, 0.86f, 0.95f, 1};
            const Color lit = second ? Color{0.90f, 0.90f, 0.88f, 1} : Color{0.97f, 0.98f, 1.0f, 1};
            const float sparkle = noise(u, v, 128, 1, seed + 8) > 0.93f ? 0.1f : 0.0f;
            const Color c = mix(shade, lit, h);
            // The lit colour is already close to 1, so the added sparkle is capped per channel.
            return {std::min(1.0f, c.r + sparkle), std::min(1.0f, c.g + sparkle),
                    std::min(1.0f, c.b + sparkle), 1.0f};
        }
    }
    return {1, 1, 1, 1};
}

int readSize(const nlohmann::json& p) {
    const int size = p.value("size", 256);
    if (size < 4 || size > 2048) {
        throw std::runtime_error("size must be 4 to 2048");
    }
    return size;
}

// There is no default material: leaving it out throws just as an unknown name does.
GroundMaterial readMaterial(const nlohmann::json& p) {
    GroundMaterial m{};
    if (!parseGroundMaterial(p.value("material", std::string()), m)) {
        throw std::runtime_error("material must be \"rock\", \"grass\", \"sand\" or \"snow\"");
    }
    return m;
}

// The pointer is converted to the base class before it is paired with the base class's type id, so
// the two agree.
engine::GeneratedAsset asTexture(std::shared_ptr<engine::Texture2D> t) {
    std::shared_ptr<engine::Texture> base = std::move(t);
    return {base, typeid(engine::Texture)};
}

}  // namespace

bool parseGroundMaterial(std::string_view name, GroundMaterial& out) {
    static constexpr std::pair<std::string_view, GroundMaterial> kNames[] = {
        {"rock", GroundMaterial::Rock},
        {"grass", GroundMaterial::Grass},
        {"sand", GroundMaterial::Sand},
        {"snow", GroundMaterial::Snow}};
    // Names must match exactly, case included; on failure out keeps its old value.
    for (const auto& [n, m] : kNames) {
        if (n == name) {
            out = m;
            return true;
        }
    }
    return false;
}

std::shared_ptr<engine::Texture2D> makeGroundTexture(GroundMaterial material, int variant, int size,
                                                     uint64_t seed) {
    auto t = std::make_shared<engine::Texture2D>(size, size, true);
    auto& px = t->pixels();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Dividing by size means u and v stop one pixel short of 1. A pixel at 1 would repeat
            // the one at 0 and double the edge when tiled.
            const Color c = groundColor(material, variant, static_cast<float>(x) / size,
                                        static_cast<float>(y) / size, seed);
            const size_t i =
                (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
            px[i + 0] = toByte(c.r);
            px[i + 1] = toByte(c.g);
            px[i + 2] = toByte(c.b);
            px[i + 3] = 255;
        }
    }
    t->apply();
    return t;
}

std::shared_ptr<engine::Texture2D> makeGroundNormalMap(GroundMaterial material, int size,
                                                       float strength, uint64_t seed) {
    auto t = std::make_shared<engine::Texture2D>(size, size, true);
    // Heights are computed once up front, because each normal reads four neighbours.
    std::vector<float> height(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            height[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                relief(material, static_cast<float>(x) / size, static_cast<float>(y) / size, seed);
        }
    }
    // Wraps neighbours across the edges so the normals tile too: at size 256, x = -1 reads column
    // 255. Adding size first keeps the remainder from going negative.
    const auto at = [&](int x, int y) {
        x = (x + size) % size;
        y = (y + size) % size;
        return height[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
    };
    auto& px = t->pixels();
    // Height steps between neighbouring pixels shrink as the size grows; scaling by size cancels
    // that, so a strength looks alike at every resolution. At size 256 and strength 1 the gain is
    // 16, so a height difference of 0.05 becomes a slope of 0.8.
    const float gain = strength * static_cast<float>(size) / 16.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (at(x + 1, y) - at(x - 1, y)) * gain;
            const float dy = (at(x, y + 1) - at(x, y - 1)) * gain;
            // The normal leans away from rising ground. Its z of 1 keeps the vector from having
            // zero length, and flat ground encodes as 128, 128, 255.
            const engine::Vector3 n = glm::normalize(engine::Vector3(-dx, -dy, 1.0f));
            const size_t i =
                (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
            px[i + 0] = toByte(n.x * 0.5f + 0.5f);
            px[i + 1] = toByte(n.y * 0.5f + 0.5f);
            px[i + 2] = toByte(n.z * 0.5f + 0.5f);
            px[i + 3] = 255;
        }
    }
    t->apply();
    return t;
}

void registerGroundTextureGenerators() {
    engine::Generators::add("texture.ground", [](const nlohmann::json& p, uint64_t seed) {
        return asTexture(
            makeGroundTexture(readMaterial(p), p.value("variant", 0), readSize(p), seed));
    });
    // Takes no variant, since the relief does not depend on it: both looks of a material can share
    // one normal map made with their seed.
    engine::Generators::add("texture.groundNormal", [](const nlohmann::json& p, uint64_t seed) {
        return asTexture(
            makeGroundNormalMap(readMaterial(p), readSize(p), p.value("strength", 1.0f), seed));
    });
}

}  // namespace Groundcoat

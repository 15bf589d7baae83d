/*
 * Builds a hills terrain from tiling noise and registers it as a generator for scene data. The
 * registered callback turns JSON parameters into settings; makeHills then fills a grid of 0..1
 * heights and, if painting is on, derives layer weights from it. The heights must be stored first,
 * because the weights are computed from the slope and height the terrain data reports back.
 */
#include "engine/render/assets/terrain_generators.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/scene_document.h"
#include "engine/render/assets/procedural_textures.h"

namespace engine {
namespace {

constexpr int kNoisePeriod = 64;

std::vector<TerrainLayer> paintedLayers(uint64_t seed) {
    struct Look {
        Color color;
        float variation;
        float tile;
    };
    const Look looks[] = {
        {{0.32f, 0.50f, 0.22f}, 0.18f, 10.0f},
        {{0.47f, 0.44f, 0.40f}, 0.30f, 16.0f},
        {{0.92f, 0.94f, 0.97f}, 0.10f, 20.0f},
    };
    std::vector<TerrainLayer> layers;
    // The three layers use seed * 31 + 1, + 2 and + 3, so seed 1 gives 32, 33 and 34. A layer's
    // normal map reuses the seed of its diffuse texture.
    uint64_t s = seed * 31u;
    for (const Look& look : looks) {
        TerrainLayer layer;
        layer.diffuseTexture = makeNoiseTexture(128, look.color, look.variation, 8.0f, 4, ++s);
        layer.normalMapTexture = makeNoiseNormalMap(128, 0.5f, 8.0f, s);
        layer.tileSize = {look.tile, look.tile};
        layers.push_back(std::move(layer));
    }
    return layers;
}

}  // namespace

std::shared_ptr<TerrainData> makeHills(const HillsSettings& s) {
    auto data = std::make_shared<TerrainData>();
    data->setHeightmapResolution(s.resolution);
    data->setSize(s.size);
    // Read back from the data, so the buffer matches the resolution it really holds.
    const int n = data->heightmapResolution();
    std::vector<float> heights(static_cast<size_t>(n) * n);
    const float scale = s.frequency * static_cast<float>(kNoisePeriod) / 16.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Dividing by n - 1 puts the first and last samples exactly on the edges, 0 and 1; n
            // must be above 1.
            const float u = static_cast<float>(x) / (n - 1);
            const float v = static_cast<float>(y) / (n - 1);
            const float h = tilingValueNoise(u * scale, v * scale, kNoisePeriod, s.octaves, s.seed);
            // Squaring flattens the valleys into drivable floors and sharpens the tops.
            float value = std::clamp(h * h * 1.6f, 0.0f, 1.0f);
            if (s.plateauRadius > 0.0f) {
                // Distance from the centre in plateau radii. The blend runs from 1 to 1.6 radii: a
                // radius of 0.15 is flat up to 0.15 and back to plain hills at 0.24, eased by a
                // smoothstep so neither end shows a crease.
                const float r = std::hypot(u - 0.5f, v - 0.5f) / s.plateauRadius;
                const float t = std::clamp((r - 1.0f) / 0.6f, 0.0f, 1.0f);
                value = s.plateauHeight + (value - s.plateauHeight) * t * t * (3.0f - 2.0f * t);
            }
            heights[static_cast<size_t>(y) * n + x] = value;
        }
    }
    data->setHeights(0, 0, n, n, heights.data());
    if (!s.paint) {
        return data;
    }
    data->setTerrainLayers(paintedLayers(s.seed));
    const int a = data->alphamapResolution();
    std::vector<float> weights(static_cast<size_t>(a) * a * 3);
    for (int y = 0; y < a; ++y) {
        for (int x = 0; x < a; ++x) {
            // Weights are sampled at texel centres, unlike the heights, which sit on the edges.
            const float u = (x + 0.5f) / a;
            const float v = (y + 0.5f) / a;
            const float height = data->getInterpolatedHeight(u, v) / s.size.y;
            const float steep = data->getSteepness(u, v);
            // Rock takes its share first, snow a part of what is left, and grass the rest, so the
            // weights sum to 1. Steepness 29.5 gives rock 0.5; height 0.68 then gives snow 0.5 *
            // 0.5 = 0.25 and grass 0.25.
            const float rock = std::clamp((steep - 22.0f) / 15.0f, 0.0f, 1.0f);
            const float snow = std::clamp((height - 0.62f) / 0.12f, 0.0f, 1.0f) * (1.0f - rock);
            const float grass = std::max(0.0f, 1.0f - rock - snow);
            float* w = &weights[(static_cast<size_t>(y) * a + x) * 3];
            w[0] = grass;
            w[1] = rock;
            w[2] = snow;
        }
    }
    data->setAlphamaps(0, 0, a, a, 3, weights.data());
    return data;
}

void registerTerrainGenerators() {
    Generators::add("terrain.hills", [](const nlohmann::json& p, uint64_t seed) {
        HillsSettings s;
        s.resolution = p.value("resolution", s.resolution);
        if (auto it = p.find("size"); it != p.end()) {
            if (!it->is_array() || it->size() != 3) {
                throw std::runtime_error("size must be [x, y, z]");
            }
            s.size = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
        }
        s.frequency = p.value("frequency", s.frequency);
        s.octaves = std::clamp(p.value("octaves", s.octaves), 1, 8);
        s.paint = p.value("paint", s.paint);
        // Naming a plateau at all turns it on: its radius defaults to 0.15 here, while the
        // setting's own default of 0 means none.
        if (auto it = p.find("plateau"); it != p.end()) {
            s.plateauRadius = it->value("radius", 0.15f);
            s.plateauHeight = std::clamp(it->value("height", s.plateauHeight), 0.0f, 1.0f);
        }
        s.seed = seed;
        return copiedForEveryLoad(makeHills(s));
    });
}

}  // namespace engine

/*
 * Computes how strongly each surface texture shows at each texel of a terrain's alpha map. For one
 * texel, each group that applies has its textures weighed by noise or fixed opacity and by height
 * limits, then normalised to sum to 1. The groups are then scaled against each other by slope,
 * water bank, altitude band and snow, in that order, since later steps use the sums left by
 * earlier ones. The map function samples height and steepness per texel and copies the resulting
 * weights into place.
 */
#include "rendering/terrain/alpha_map.h"

#include <algorithm>

#include "engine/render/assets/terrain_data.h"
#include "rendering/terrain/perlin_noise.h"

namespace Groundcoat {
namespace {

// Holds a pointer into the layers, so a view must not outlive the SurfaceLayers it was made from.
struct GroupView {
    const std::vector<SurfaceTexture>* textures;
    int contrast;
    int start;
};

// The order of the groups must match weightRanges, whose start values are paired with them by
// index.
std::array<GroupView, 4> groups(const SurfaceLayers& layers, const WeightRanges& r) {
    return {{{&layers.Rock.SurfaceTextures, layers.Rock.PerlinContrast, r.start[0]},
             {&layers.Grass.SurfaceTextures, layers.Grass.PerlinContrast, r.start[1]},
             {&layers.Sand.SurfaceTextures, layers.Sand.PerlinContrast, r.start[2]},
             {&layers.Snow.SurfaceTextures, layers.Snow.PerlinContrast, r.start[3]}}};
}

float sanitised(float w) {
    return std::isfinite(w) && w > 0.0f ? w : 0.0f;
}

// Raises both noise and opacity to the contrast, so noise 0.5 at contrast 2 counts as 0.25. A
// Fixed texture uses its plain opacity and ignores the contrast.
float textureWeight(const SurfaceTexture& t, int contrast, float h, int i, int j, int wa) {
    float w = 0.0f;
    if (t.TextureMode == TextureModes::Fixed) {
        w = t.TextureOpacity;
    } else {
        const float x = noiseCoordinate(t.PerlinLayer, j, t.PerlinScale, wa);
        const float y = noiseCoordinate(t.PerlinLayer, i, t.PerlinScale, wa);
        const float p = perlinNoise(x, y);
        w = static_cast<float>(std::pow(p, contrast) * std::pow(t.TextureOpacity, contrast));
    }
    // Fades in over the edge: with minHeight 10 and width 4, height 11 keeps a quarter. A width of
    // 0 gives a hard cut and never reaches the division, as no height is then both at least
    // minHeight and below the limit.
    if (t.minHeightOn && h < t.minHeight + t.minEdgeWidth) {
        if (h >= t.minHeight) {
            w *= std::clamp((h - t.minHeight) / t.minEdgeWidth, 0.0f, 1.0f);
        } else {
            w = 0.0f;
        }
    }
    if (t.maxHeightOn && h > t.maxHeight - t.maxEdgeWidth) {
        if (h <= t.maxHeight) {
            w *= std::clamp((t.maxHeight - h) / t.maxEdgeWidth, 0.0f, 1.0f);
        } else {
            w = 0.0f;
        }
    }
    return sanitised(w);
}

// Writes into the group's own range. Raw weights 1 and 3 become 0.25 and 0.75, and a sum of zero
// or infinity clears the range instead of dividing by it.
void weighAndNormalise(const GroupView& g, float h, int i, int j, int wa,
                       std::vector<float>& weights) {
    const auto& list = *g.textures;
    float sum = 0.0f;
    for (size_t t = 0; t < list.size(); ++t) {
        const float w = textureWeight(list[t], g.contrast, h, i, j, wa);
        weights[static_cast<size_t>(g.start) + t] = w;
        sum += w;
    }
    const bool usable = std::isfinite(sum) && sum > 0.0f;
    for (size_t t = 0; t < list.size(); ++t) {
        float& w = weights[static_cast<size_t>(g.start) + t];
        w = usable ? w / sum : 0.0f;
    }
}

void scale(const GroupView& g, float factor, std::vector<float>& weights) {
    for (size_t t = 0; t < g.textures->size(); ++t) {
        weights[static_cast<size_t>(g.start) + t] *= factor;
    }
}

float sum(const GroupView& g, const std::vector<float>& weights) {
    float total = 0.0f;
    for (size_t t = 0; t < g.textures->size(); ++t) {
        total += weights[static_cast<size_t>(g.start) + t];
    }
    return total;
}

}  // namespace

// Each start is the running total of the counts before it: counts 2, 3, 1, 1 give starts 0, 2, 5,
// 6 and a total of 7.
WeightRanges weightRanges(const SurfaceLayers& layers) {
    WeightRanges r;
    r.count = {static_cast<int>(layers.Rock.SurfaceTextures.size()),
               static_cast<int>(layers.Grass.SurfaceTextures.size()),
               static_cast<int>(layers.Sand.SurfaceTextures.size()),
               static_cast<int>(layers.Snow.SurfaceTextures.size())};
    for (size_t g = 0; g < 4; ++g) {
        r.start[g] = r.total;
        r.total += r.count[g];
    }
    return r;
}

AlphaMapShape alphaMapShape(const engine::TerrainData& data) {
    return {data.alphamapWidth(), data.alphamapHeight(), data.alphamapLayers(),
            data.heightmapResolution()};
}

void referencePointWeights(const SurfaceLayers& layers, const Water& water, float h, float s, int i,
                           int j, int alphaWidth, int layerCount, std::vector<float>& weights) {
    const WeightRanges ranges = weightRanges(layers);
    const auto g = groups(layers, ranges);
    const GroupView& rock = g[0];
    const GroupView& grass = g[1];
    const GroupView& sand = g[2];
    const GroupView& snow = g[3];
    const RockLayer& R = layers.Rock;
    const GrassLayer& G = layers.Grass;
    const SnowLayer& W = layers.Snow;
    // Ranges past the layer count still get computed, then are dropped.
    weights.assign(static_cast<size_t>(std::max(layerCount, ranges.total)), 0.0f);

    // Rock enters at full share here; the slope and band steps below scale it down. It must be
    // weighed first because both steps multiply what is already in its range.
    if (s >= R.rockTerrainAngleLower || h > G.grassMaxAltitude - G.grassBoundaryHeight) {
        weighAndNormalise(rock, h, i, j, alphaWidth, weights);
    }

    if (s < R.rockTerrainAngleUpper && h <= G.grassMaxAltitude) {
        const bool sloped = s > R.rockTerrainAngleLower;
        // The slope blend goes from 0 at the lower angle to 1 at the upper: with limits 30 and 50,
        // a slope of 35 gives 0.25, so ground keeps 0.75 and rock takes 0.25.
        const float k = sloped ? (s - R.rockTerrainAngleLower) /
                                     (R.rockTerrainAngleUpper - R.rockTerrainAngleLower)
                               : 0.0f;
        const float L = water.waterLevel;
        const float B = water.waterBankHeight;
        if (h > L + B) {
            weighAndNormalise(grass, h, i, j, alphaWidth, weights);
            if (sloped) {
                scale(grass, 1.0f - k, weights);
            }
        } else if (h <= L) {
            weighAndNormalise(sand, h, i, j, alphaWidth, weights);
            if (sloped) {
                scale(sand, 1.0f - k, weights);
            }
        } else {
            weighAndNormalise(sand, h, i, j, alphaWidth, weights);
            // Across the bank sand gives way to grass: with water at 2 and a bank of 4, height 3
            // gives sand 0.75 and grass 0.25.
            scale(sand, 1.0f - (h - L) / B, weights);
            if (sloped) {
                scale(sand, 1.0f - k, weights);
            }
            weighAndNormalise(grass, h, i, j, alphaWidth, weights);
            scale(grass, (h - L) / B, weights);
            if (sloped) {
                scale(grass, 1.0f - k, weights);
            }
        }
        if (sloped) {
            scale(rock, k, weights);
        }
    }

    // Grass and sand fade out towards grassMaxAltitude: with a maximum of 100 and a boundary of
    // 20, height 85 leaves 0.75 of them.
    if (h > G.grassMaxAltitude - G.grassBoundaryHeight) {
        const float f = std::clamp(
            1.0f - (h - (G.grassMaxAltitude - G.grassBoundaryHeight)) / G.grassBoundaryHeight, 0.0f,
            1.0f);
        scale(grass, f, weights);
        scale(sand, f, weights);
        const float grassSum = sum(grass, weights);
        const float sandSum = sum(sand, weights);
        const float T = sum(rock, weights);
        if (T > 0.0f) {
            // The factor reduces to (1 - grassSum - sandSum) / T, so rock fills what the ground
            // leaves. With grass 0.75 and rock at 1 it is 0.25.
            scale(rock, (1.0f - grassSum - sandSum - T) / T + 1.0f, weights);
        }
    }

    if (h > W.snowLevel && s < W.snowMaxAngleUpper) {
        weighAndNormalise(snow, h, i, j, alphaWidth, weights);
        if (s > W.snowMaxAngleLower) {
            scale(snow, (W.snowMaxAngleUpper - s) / (W.snowMaxAngleUpper - W.snowMaxAngleLower),
                  weights);
        }
        // The rise starts one boundary height above snowLevel: with level 100 and boundary 10,
        // snow is 0 up to 110, 0.5 at 115 and full from 120.
        scale(snow,
              std::clamp((h - (W.snowLevel + W.snowBoundaryHeight)) / W.snowBoundaryHeight, 0.0f,
                         1.0f),
              weights);
        const float J = sum(snow, weights);
        // The other groups share what snow leaves. If the snow group is empty its sum is 0 and
        // they keep their weights.
        const float rest = std::clamp(1.0f - J, 0.0f, 1.0f);
        scale(grass, rest, weights);
        scale(sand, rest, weights);
        scale(rock, rest, weights);
    }
    weights.resize(static_cast<size_t>(layerCount));
}

std::vector<float> computeAlphaMapReference(const SurfaceLayers& layers, const Water& water,
                                            const engine::TerrainData& data) {
    const AlphaMapShape shape = alphaMapShape(data);
    const int wa = shape.width;
    const int ha = shape.height;
    const int n = shape.layers;
    const int r = shape.heightmapResolution;
    std::vector<float> map(
        static_cast<size_t>(wa) * static_cast<size_t>(ha) * static_cast<size_t>(n), 0.0f);
    std::vector<float> weights;
    for (int i = 0; i < ha; ++i) {
        for (int j = 0; j < wa; ++j) {
            const float h =
                data.getHeight(heightSampleIndex(i, ha, r), heightSampleIndex(j, wa, r));
            const float s = data.getSteepness(static_cast<float>(i) / static_cast<float>(ha),
                                              static_cast<float>(j) / static_cast<float>(wa));
            referencePointWeights(layers, water, h, s, i, j, wa, n, weights);
            // Texels of one j lie together: with ha 4 and 3 layers, j 1 and i 2 start at (1 * 4 +
            // 2) * 3 = 18.
            const size_t at =
                (static_cast<size_t>(j) * static_cast<size_t>(ha) + static_cast<size_t>(i)) *
                static_cast<size_t>(n);
            std::copy(weights.begin(), weights.end(), map.begin() + static_cast<ptrdiff_t>(at));
        }
    }
    return map;
}

}  // namespace Groundcoat

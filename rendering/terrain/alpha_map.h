#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "rendering/terrain/groundcoat_records.h"

namespace engine {
class TerrainData;
}

namespace Groundcoat {

// Where each group's textures sit in a point's weights: rock, then grass, sand and snow.
struct WeightRanges {
    std::array<int, 4> start{};
    std::array<int, 4> count{};
    int total = 0;
};
WeightRanges weightRanges(const SurfaceLayers& layers);

// The size of an alpha map and the heightmap it is painted from.
struct AlphaMapShape {
    int width = 0;   // Wa: texels along z (the map's rows)
    int height = 0;  // Ha: texels along x (within a row)
    int layers = 0;  // N
    int heightmapResolution = 0;
};
AlphaMapShape alphaMapShape(const engine::TerrainData& data);

// The heightmap sample nearest to texel index `index` of `count` (an exact half goes to the
// even neighbour).
inline int heightSampleIndex(int index, int count, int resolution) {
    return static_cast<int>(
        std::nearbyint(static_cast<double>(index) / static_cast<double>(count) * resolution));
}

// One noise coordinate of a Perlin texture; each PerlinLayer offsets into its own region.
inline float noiseCoordinate(int perlinLayer, int index, float perlinScale, int width) {
    return static_cast<float>(perlinLayer) * 5432.1f +
           (10.0f * static_cast<float>(index) * (1.0f / perlinScale)) / static_cast<float>(width);
}

// Undefined weights never reach the map: a texture weight that is negative or not finite
// counts as 0; a group whose weights do not sum to a positive finite number gets 0 everywhere
// in its range; and with no rock weight to rescale the grass band leaves rock at 0. Such a point
// may then add up to less than 1, as with an empty group.

// The reference computation, a plain transcription texel by texel; tests hold the fast
// painter to it. `weights` is resized to the layer count.
void referencePointWeights(const SurfaceLayers& layers, const Water& water, float h, float s, int i,
                           int j, int alphaWidth, int layerCount, std::vector<float>& weights);
// The whole map laid out [j][i][layer] (z, then x, then layer).
std::vector<float> computeAlphaMapReference(const SurfaceLayers& layers, const Water& water,
                                            const engine::TerrainData& data);

}  // namespace Groundcoat

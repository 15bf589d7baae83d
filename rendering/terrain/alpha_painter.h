#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/math.h"
#include "rendering/terrain/alpha_map.h"
#include "rendering/terrain/row_pool.h"

namespace Groundcoat {

// The alpha-map computation the game runs: the same weights as computeAlphaMapReference, but
// every map row is weighed group by group in straight loops over the row, and rows run in
// parallel. The height and slope of every texel depend on the terrain alone, so they are kept
// until its heights or the map's shape change; a repaint with new settings only weighs. Buffers
// are kept between paints, so a repaint of the same size allocates nothing.
class AlphaPainter {
public:
    // 0 threads: as many as the machine has.
    explicit AlphaPainter(int threads = 0);

    int threadCount() const { return pool_.threadCount(); }
    // Fills `map` laid out [j][i][layer], as the reference does.
    void paint(const SurfaceLayers& layers, const Water& water, const engine::TerrainData& data,
               std::vector<float>& map);

private:
    struct RowScratch {
        std::vector<float> coord, weights, factor, sum, mixX, mixY, mixZ, zero;
        std::vector<const float*> source;
    };
    void readTerrain(const engine::TerrainData& data, const AlphaMapShape& shape);
    void texelRow(const AlphaMapShape& shape, int j, std::span<const float> heights,
                  float heightScale, RowScratch& scratch);
    void paintRow(const SurfaceLayers& layers, const Water& water, const WeightRanges& ranges,
                  const AlphaMapShape& shape, int j, RowScratch& scratch, float* out) const;

    RowPool pool_;
    std::vector<RowScratch> scratch_;

    // What the texel arrays were read from: the terrain's heights version and the map's shape.
    uint64_t readVersion_ = 0;
    AlphaMapShape readShape_{};
    // Height (world units) and slope (degrees) of every texel, [j][i].
    std::vector<float> texelHeight_;
    std::vector<float> texelSlope_;

    // Only while reading the terrain: sample normals by component, so a row's interpolation
    // runs in straight float loops, and which samples and cells each texel reads.
    std::vector<float> normalX_, normalY_, normalZ_;
    std::vector<char> usedX_;
    std::vector<char> usedZ_;
    std::vector<int> sampleX_;
    std::vector<int> sampleZ_;
    std::vector<int> cellX_;
    std::vector<float> fracX_;
};

}  // namespace Groundcoat

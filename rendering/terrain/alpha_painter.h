#pragma once

#include <vector>

#include "engine/math/math.h"
#include "rendering/terrain/alpha_map.h"
#include "rendering/terrain/row_pool.h"

namespace Groundcoat {

// The alpha-map computation the game runs: the same weights as computeAlphaMapReference, but
// heights and normals are read once into flat arrays, every map row is weighed group by group
// in straight loops over the row, and rows run in parallel. Buffers are kept between paints,
// so a repaint of the same size allocates nothing.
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
        std::vector<float> height, slope, coord, weights, factor, sum, mixX, mixY, mixZ;
    };
    void readTerrain(const engine::TerrainData& data, const AlphaMapShape& shape);
    void paintRow(const SurfaceLayers& layers, const Water& water, const AlphaMapShape& shape,
                  int j, RowScratch& scratch, float* out) const;

    RowPool pool_;
    std::vector<float> heights_;
    // Sample normals by component, so a row's interpolation runs in straight float loops.
    std::vector<float> normalX_, normalY_, normalZ_;
    engine::Vector3 size_{0.0f};
    std::vector<char> usedX_;
    std::vector<char> usedZ_;
    std::vector<int> sampleX_;
    std::vector<int> sampleZ_;
    // Per texel along a row: the normal cell and the weight of its far side.
    std::vector<int> cellX_;
    std::vector<float> fracX_;
    std::vector<RowScratch> scratch_;
};

}  // namespace Groundcoat

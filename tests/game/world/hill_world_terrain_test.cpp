/*
 * Checks the heights and painted layers that makeHillWorldTerrain produces for the shipped layout.
 * One full-resolution terrain is made for the whole fixture and only read by its tests, so their
 * order doesn't matter. Between them they look at the range of heights and the water, the beds
 * under the roads and the hub, and the layer weights. The seed test stands apart and makes smaller
 * terrains of its own, to compare runs with equal and different seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "game/world/hill_world_terrain.h"
#include "game/world/road_mesh.h"
#include "tests/game/world/world_test_support.h"

namespace game {
namespace {

using test::groundAt;
using test::shippedLayout;

// The world's terrain at full resolution, made once for the tests that read it.
class HillWorldTerrain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto start = std::chrono::steady_clock::now();
        data_ = makeHillWorldTerrain(shippedLayout(), {});
        ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
    }
    // Frees the terrain when the suite ends instead of leaving it to static destruction at program
    // exit.
    static void TearDownTestSuite() { data_.reset(); }

    static inline std::shared_ptr<engine::TerrainData> data_;
    static inline double ms_ = 0.0;
};

TEST_F(HillWorldTerrain, SpansLakeBedToSnowAndOnlyTheLakeLiesUnderWater) {
    RecordProperty("generate_ms", std::to_string(ms_));
    const HillWorldLayout& layout = shippedLayout();
    const engine::TerrainData& data = *data_;
    ASSERT_EQ(data.heightmapResolution(), 513);
    EXPECT_EQ(data.size(), layout.size);
    const int n = data.heightmapResolution();
    // 513 samples have 512 gaps between them, so the divisor is n - 1 and the last sample lies on
    // the far border. The same step is used for both axes, which suits a terrain as wide as it is
    // deep.
    const float cell = layout.size.x / static_cast<float>(n - 1);
    float lo = layout.size.y;
    float hi = 0.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float h = data.getHeight(x, y);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            if (h < layout.waterLevel) {
                // The lake's centre is a 2D point whose y is the world's z, so this is a distance
                // on the ground plane. The limit below allows the shore to run a tenth beyond the
                // radius.
                const float fromLake =
                    std::hypot(static_cast<float>(x) * cell - layout.lake.center.x,
                               static_cast<float>(y) * cell - layout.lake.center.y);
                ASSERT_LT(fromLake, layout.lake.radius * 1.1f) << "a pond at " << x << ", " << y;
            }
        }
    }
    EXPECT_LT(lo, layout.waterLevel - 10.0f);
    EXPECT_GT(hi, 2100.0f);
    EXPECT_LT(hi, layout.size.y - 50.0f) << "peaks are shaped, not cut off at the top";
}

// Across the whole width of every road, kerbs included, the ground lies just below the surface:
// nothing pokes through and no hole opens under it.
TEST_F(HillWorldTerrain, RoadBedsLieJustBelowEveryRoadSurface) {
    const HillWorldLayout& layout = shippedLayout();
    const RoadMeshSettings mesh;
    float highest = -1e9f;
    float lowest = 1e9f;
    for (const HillRoad& road : layout.roads) {
        // Reaches to the outer edge of the kerb, so an `across` of -1 or 1 samples the ground
        // under the very rim of the ribbon.
        const float half = road.width * 0.5f + mesh.kerbWidth;
        for (const RoadStation& s : test::stationsOf(road)) {
            for (const float across : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
                const engine::Vector3 p = s.position + s.right * (across * half);
                // Negative when the ground is below the road. The height of the centreline is used
                // for all five samples, so the bed has to be level across as well as deep enough.
                const float gap = groundAt(*data_, p) - s.position.y;
                highest = std::max(highest, gap);
                lowest = std::min(lowest, gap);
                ASSERT_LT(gap, -0.02f) << "level " << road.level << " at " << s.distance << " m";
                ASSERT_GT(gap, -0.5f) << "level " << road.level << " at " << s.distance << " m";
            }
        }
    }
    RecordProperty("bed_gap", std::to_string(lowest) + " .. " + std::to_string(highest));
    // The hub's plaza, where the vehicles stand, is level to its rim.
    const engine::Vector3 hub = layout.hub.position;
    for (int k = 0; k < 16; ++k) {
        // Sixteen directions, 22.5 degrees apart, make a full circle. Each is sampled at 95 % of
        // the radius and again at half that distance.
        const engine::Vector3 p =
            hub + headingDirection(22.5f * static_cast<float>(k)) * (layout.hub.radius * 0.95f);
        EXPECT_NEAR(groundAt(*data_, p), hub.y - kRoadBedDepth, 0.01f) << k;
        EXPECT_NEAR(groundAt(*data_, hub + (p - hub) * 0.5f), hub.y - kRoadBedDepth, 0.01f);
    }
}

TEST_F(HillWorldTerrain, PaintsSandGrassRockAndSnowThatAddUp) {
    const engine::TerrainData& data = *data_;
    ASSERT_EQ(data.alphamapLayers(), 4);
    const int a = data.alphamapResolution();
    const auto weights = data.getAlphamaps(0, 0, a, a);
    float layerTotal[4] = {};
    // The four weights of a cell lie side by side, so `i / 4` is the cell's index.
    for (size_t i = 0; i < weights.size(); i += 4) {
        const float sum = weights[i] + weights[i + 1] + weights[i + 2] + weights[i + 3];
        // Each weight is kept to the nearest byte step.
        ASSERT_NEAR(sum, 1.0f, 4.0f * 0.5f / 255.0f + 1e-6f) << i / 4;
        for (int l = 0; l < 4; ++l) {
            layerTotal[l] += weights[i + l];
        }
    }
    for (int l = 0; l < 4; ++l) {
        // The mean weight over the whole map. On a map of 512 x 512 cells, 0.003 would amount to
        // about 786 fully painted cells, so a layer can't pass on rounding remains alone.
        EXPECT_GT(layerTotal[l] / static_cast<float>(a * a), 0.003f) << "layer " << l;
    }
    const HillWorldLayout& layout = shippedLayout();
    // Turns a world position into a cell: its fraction of the terrain's size times the map's
    // resolution, cut to a whole number. Here too the centre's y is measured along z.
    const int lx = static_cast<int>(layout.lake.center.x / layout.size.x * static_cast<float>(a));
    const int lz = static_cast<int>(layout.lake.center.y / layout.size.z * static_cast<float>(a));
    EXPECT_GT(data.alphamapWeight(lx, lz, 3), 0.9f) << "sand under the lake";
}

TEST(HillWorldTerrainSeed, SameSeedSameGroundAndBedsHoldForAnySeed) {
    HillWorldTerrainSettings s;
    s.resolution = 129;
    // Only heights are compared in this test, so it goes without the painted layers.
    s.paint = false;
    const HillWorldLayout& layout = shippedLayout();
    const auto a = makeHillWorldTerrain(layout, s);
    const auto b = makeHillWorldTerrain(layout, s);
    const int n = a->heightmapResolution();
    EXPECT_EQ(a->getHeights(0, 0, n, n), b->getHeights(0, 0, n, n));
    s.seed = 2;
    const auto c = makeHillWorldTerrain(layout, s);
    EXPECT_NE(a->getHeights(0, 0, n, n), c->getHeights(0, 0, n, n));
    // Another seed, other hills, the same beds (within what cells twice as wide allow).
    s.resolution = 257;
    const auto d = makeHillWorldTerrain(layout, s);
    for (const HillRoad& road : layout.roads) {
        for (const RoadStation& st : test::stationsOf(road)) {
            // Reads the centreline only, not the full width, and against wider limits than the
            // full-resolution check: from 1 m below the road to 0.1 m above it.
            const float gap = groundAt(*d, st.position) - st.position.y;
            ASSERT_LT(gap, 0.1f) << road.level << " at " << st.distance;
            ASSERT_GT(gap, -1.0f) << road.level << " at " << st.distance;
        }
    }
}

}  // namespace
}  // namespace game

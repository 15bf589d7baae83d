/*
 * Compares AlphaPainter with computeAlphaMapReference on random settings and random hills. The
 * first two tests run both on the same input and allow each entry to differ by 1e-5; the last one
 * draws degenerate settings and asks just for finite numbers. In every test a painter lives
 * through several paints, so anything it wrongly carried over from an earlier terrain can show up
 * as a mismatch. The generators have fixed seeds, so a failing round comes back with the same
 * inputs on the same standard library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "rendering/terrain/alpha_map.h"
#include "rendering/terrain/alpha_painter.h"
#include "tests/rendering/terrain/groundcoat_test_support.h"

namespace Groundcoat {
namespace {

// Settings drawn around the game's own ranges; `wild` also draws degenerate ones (equal angles,
// zero-width bands, negative contrasts and opacities).
SurfaceLayers randomLayers(std::mt19937& rng, bool wild) {
    // Every setting is drawn from the caller's generator in sequence, so adding, removing or
    // reordering a draw changes all the settings and rounds that follow.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto pick = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
    const auto chance = [&](float p) { return unit(rng) < p; };
    SurfaceLayers s;
    // The two arrays list the groups in the same order, so index g reaches the textures and the
    // contrast of one and the same group.
    std::vector<SurfaceTexture>* lists[4] = {&s.Rock.SurfaceTextures, &s.Grass.SurfaceTextures,
                                             &s.Sand.SurfaceTextures, &s.Snow.SurfaceTextures};
    int* contrasts[4] = {&s.Rock.PerlinContrast, &s.Grass.PerlinContrast, &s.Sand.PerlinContrast,
                         &s.Snow.PerlinContrast};
    // The casts truncate toward zero: an ordinary draw between 0 and 4 gives a contrast of 0 to 3,
    // while a wild one can also be negative.
    for (int g = 0; g < 4; ++g) {
        *contrasts[g] = wild ? static_cast<int>(pick(-4.0f, 5.0f)) : static_cast<int>(pick(0, 4));
        // Gives 0 to 3 textures, so empty groups occur in ordinary rounds too.
        const int count = static_cast<int>(pick(0.0f, 3.99f));
        for (int k = 0; k < count; ++k) {
            SurfaceTexture t;
            t.TextureMode = chance(0.5f) ? TextureModes::Perlin : TextureModes::Fixed;
            t.TextureOpacity = wild ? pick(-1.0f, 2.0f) : pick(0.1f, 1.5f);
            t.PerlinScale = pick(0.2f, 3.0f);
            t.PerlinLayer = static_cast<int>(pick(0, 6));
            t.minHeightOn = chance(0.3f);
            t.minHeight = pick(0, 1500);
            // The short circuit skips the chance() draw when `wild` is false, so the two modes use
            // up the generator differently even from the same seed.
            t.minEdgeWidth = wild && chance(0.5f) ? 0.0f : pick(0, 300);
            t.maxHeightOn = chance(0.3f);
            t.maxHeight = pick(500, 2500);
            t.maxEdgeWidth = wild && chance(0.5f) ? 0.0f : pick(0, 300);
            lists[g]->push_back(t);
        }
    }
    s.Rock.rockTerrainAngleLower = pick(5, 30);
    // The upper angle is built as the lower one plus at least 5, which keeps the band open and in
    // order. Only a wild draw can make the two equal, leaving a band of zero width to divide by.
    s.Rock.rockTerrainAngleUpper = wild && chance(0.3f)
                                       ? s.Rock.rockTerrainAngleLower
                                       : s.Rock.rockTerrainAngleLower + pick(5, 50);
    s.Grass.grassMaxAltitude = pick(600, 1600);
    s.Grass.grassBoundaryHeight = wild && chance(0.3f) ? 0.0f : pick(10, 300);
    s.Snow.snowLevel = pick(900, 1800);
    s.Snow.snowBoundaryHeight = wild && chance(0.3f) ? 0.0f : pick(50, 400);
    s.Snow.snowMaxAngleLower = pick(30, 70);
    s.Snow.snowMaxAngleUpper =
        wild && chance(0.3f) ? s.Snow.snowMaxAngleLower : s.Snow.snowMaxAngleLower + pick(5, 25);
    return s;
}

Water randomWater(std::mt19937& rng, bool wild) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Water w;
    w.waterLevel = 50.0f + 400.0f * unit(rng);
    w.waterBankHeight = wild && unit(rng) < 0.3f ? 0.0f : 5.0f + 80.0f * unit(rng);
    return w;
}

TEST(GroundcoatPainter, MatchesTheReferenceOnEveryTexel) {
    struct Case {
        int heightmap, alphaMap, threads;
    };
    // The pairs cover alpha maps coarser than the heightmap (257 to 48), finer (33 to 128) and
    // nearly equal (65 to 64), with sizes such as 100 and 48 that are not powers of two, and
    // several thread settings.
    const Case cases[] = {{65, 64, 1}, {129, 100, 3}, {33, 128, 0}, {257, 48, 4}, {129, 256, 0}};
    std::mt19937 rng(20261223);
    uint64_t seed = 1;
    for (const Case& c : cases) {
        // One painter serves all three rounds of a case, each with a new terrain of the same
        // resolutions and usually another number of layers.
        AlphaPainter painter(c.threads);
        for (int round = 0; round < 3; ++round) {
            const SurfaceLayers layers = randomLayers(rng, false);
            const Water water = randomWater(rng, false);
            // The terrain needs one layer for each texture in the settings, so the total is worked
            // out before the hills are made.
            const int n = weightRanges(layers).total;
            auto data = test::hills(seed++, c.heightmap, c.alphaMap, n);
            const std::vector<float> expected = computeAlphaMapReference(layers, water, *data);
            std::vector<float> got;
            painter.paint(layers, water, *data, got);
            ASSERT_EQ(got.size(), expected.size());
            float worst = 0.0f;
            size_t at = 0;
            for (size_t k = 0; k < got.size(); ++k) {
                const float d = std::abs(got[k] - expected[k]);
                if (!(d <= worst)) {
                    worst = d;
                    at = k;
                }
            }
            EXPECT_LE(worst, 1e-5f) << "heightmap " << c.heightmap << ", alpha map " << c.alphaMap
                                    << ", round " << round << ", entry " << at;
        }
    }
}

// A painter keeps each terrain's texel heights and slopes between paints: new settings on the
// same terrain reuse them, and new heights, a new size or a new map shape must not.
TEST(GroundcoatPainter, RepaintsFollowTheTerrainItKeeps) {
    std::mt19937 rng(515);
    const SurfaceLayers layers = randomLayers(rng, false);
    const int n = weightRanges(layers).total;
    auto data = test::hills(9, 65, 64, n);
    AlphaPainter painter(2);
    std::vector<float> got;
    // `data` is captured by reference, so each call sees the terrain as it stands then, including
    // the reassignment near the end. An ASSERT in here leaves just the lambda; the later steps
    // still run.
    const auto expectMatch = [&](const SurfaceLayers& l, const Water& w, const char* step) {
        const std::vector<float> expected = computeAlphaMapReference(l, w, *data);
        painter.paint(l, w, *data, got);
        ASSERT_EQ(got.size(), expected.size()) << step;
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_NEAR(got[k], expected[k], 1e-5f) << step << ", entry " << k;
        }
    };
    expectMatch(layers, Water{}, "first paint");
    expectMatch(randomLayers(rng, false), randomWater(rng, false), "new settings");
    const int r = data->heightmapResolution();
    std::vector<float> raised(static_cast<size_t>(r) * static_cast<size_t>(r));
    for (size_t k = 0; k < raised.size(); ++k) {
        // Half a sine around 0.5 keeps the new heights within 0 to 1.
        raised[k] = 0.5f + 0.5f * std::sin(static_cast<float>(k) * 0.01f);
    }
    data->setHeights(0, 0, r, r, raised.data());
    expectMatch(layers, Water{}, "new heights");
    data->setSize({700.0f, 1800.0f, 1300.0f});
    expectMatch(layers, Water{}, "new size");
    // The layers are set again after the alpha map is resized, the same order that hills() uses.
    data->setAlphamapResolution(40);
    data->setTerrainLayers(std::vector<engine::TerrainLayer>(static_cast<size_t>(n)));
    expectMatch(layers, Water{}, "new alpha map size");
    // A different terrain of the same shape.
    auto other = test::hills(10, 65, 40, n);
    // The old terrain is still alive while the other one is built, so the two are distinct objects
    // at different addresses.
    data = other;
    expectMatch(layers, Water{}, "another terrain");
}

// The two results are not compared with each other here; both must merely be finite in each of the
// 40 rounds.
TEST(GroundcoatPainter, NoNaNOrInfinityReachesTheMapForDegenerateSettings) {
    std::mt19937 rng(77);
    AlphaPainter painter(2);
    std::vector<float> fast;
    for (int round = 0; round < 40; ++round) {
        const SurfaceLayers layers = randomLayers(rng, true);
        const Water water = randomWater(rng, true);
        auto data =
            test::hills(100 + static_cast<uint64_t>(round), 33, 32, weightRanges(layers).total);
        const std::vector<float> reference = computeAlphaMapReference(layers, water, *data);
        painter.paint(layers, water, *data, fast);
        ASSERT_EQ(fast.size(), reference.size());
        for (size_t k = 0; k < fast.size(); ++k) {
            ASSERT_TRUE(std::isfinite(reference[k])) << "reference, round " << round << ", " << k;
            ASSERT_TRUE(std::isfinite(fast[k])) << "fast, round " << round << ", " << k;
        }
    }
}

}  // namespace
}  // namespace Groundcoat

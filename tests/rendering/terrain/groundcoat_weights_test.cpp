/*
 * Checks the weight rules at single points, through referencePointWeights, and the range of the
 * noise beneath them. Each test builds settings whose shares can be worked out by hand, asks
 * pointWeights for one height and slope, and compares the normalised result. Weights come back as
 * one flat list, rock textures first, then grass, sand and snow, so the index of a texture depends
 * on how many textures the groups before it hold. Several tests put a Fixed texture of known
 * weight beside the one under test, because a texture alone in its group would have its own weight
 * normalised away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rendering/terrain/alpha_map.h"
#include "rendering/terrain/perlin_noise.h"
#include "tests/rendering/terrain/groundcoat_test_support.h"

namespace Groundcoat {
namespace {

using test::fixedTexture;
using test::oneFixedEach;

// Returns one weight per texture for a single point. The texel i, j on a map `width` wide sets
// where the noise is sampled; tests that don't depend on the noise keep the defaults.
std::vector<float> pointWeights(const SurfaceLayers& s, const Water& w, float h, float slope,
                                int i = 3, int j = 5, int width = 64) {
    std::vector<float> out;
    referencePointWeights(s, w, h, slope, i, j, width, weightRanges(s).total, out);
    return out;
}

TEST(GroundcoatWeights, GroupsShareEachPointBySlopeBankBandAndSnow) {
    struct Case {
        const char* what;
        float h, slope;
        float rock, grass, sand, snow;
    };
    // The bank rows fit a linear rise from height 100 over 30 units: 120 gives grass 20/30 and
    // sand the other third. On the sloped bank rock takes 0.5 first, and the remaining 0.5 is
    // halved at 115 into 0.25 each. In the snow rows, what snow takes comes off the rock: at slope
    // 75 they have half each, and at 86 rock has it all.
    const Case cases[] = {
        {"flat meadow", 500, 0, 0, 1, 0, 0},
        {"between the rock angles", 500, 40, 0.5f, 0.5f, 0, 0},
        {"past the upper rock angle", 500, 70, 1, 0, 0, 0},
        {"on the bank", 120, 0, 0, 2.0f / 3.0f, 1.0f / 3.0f, 0},
        {"under water", 90, 0, 0, 0, 1, 0},
        {"bank on a slope", 115, 40, 0.5f, 0.25f, 0.25f, 0},
        {"in the grass band", 850, 0, 0.5f, 0.5f, 0, 0},
        {"above the grass", 1500, 0, 1, 0, 0, 0},
        {"snow fading in", 1850, 0, 0.5f, 0, 0, 0.5f},
        {"snow on a steep face", 2100, 75, 0.5f, 0, 0, 0.5f},
        {"too steep for snow", 2100, 86, 1, 0, 0, 0},
    };
    // With a single texture in each group, the four weights are the group shares themselves.
    const SurfaceLayers s = oneFixedEach();
    const Water water;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> w = pointWeights(s, water, c.h, c.slope);
        ASSERT_EQ(w.size(), 4u);
        EXPECT_NEAR(w[0], c.rock, 1e-5f);
        EXPECT_NEAR(w[1], c.grass, 1e-5f);
        EXPECT_NEAR(w[2], c.sand, 1e-5f);
        EXPECT_NEAR(w[3], c.snow, 1e-5f);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
    }
}

TEST(GroundcoatWeights, PerlinTexturesFollowTheNoiseRaisedToTheContrast) {
    // Grass: a Perlin texture (contrast 2, opacity 0.5) beside a Fixed one of weight 0.1, so the
    // normalised share reveals the raw weight p² × 0.25.
    SurfaceLayers s;
    // The contrast applies to the opacity as well as the noise, so 0.5 turns into 0.5² = 0.25. For
    // noise 0.5 the raw weight is 0.0625 and the share 0.0625 / 0.1625, about 0.385.
    s.Grass.PerlinContrast = 2;
    // The mode is left at its default, which has to be Perlin for this test to work.
    SurfaceTexture perlin;
    perlin.TextureOpacity = 0.5f;
    perlin.PerlinScale = 0.5f;
    // Only grass has textures, so its two weights are at indices 0 and 1.
    s.Grass.SurfaceTextures = {perlin, fixedTexture(0.1f)};
    const Water water;
    const int width = 32;
    // The different strides give mostly texels with i unlike j, so swapping the axes would be
    // noticed: j feeds the first noise coordinate and i the second.
    for (int i = 0; i < width; i += 7) {
        for (int j = 0; j < width; j += 5) {
            const float p =
                perlinNoise(noiseCoordinate(0, j, 0.5f, width), noiseCoordinate(0, i, 0.5f, width));
            const float raw = p * p * 0.25f;
            const std::vector<float> w = pointWeights(s, water, 500, 0, i, j, width);
            EXPECT_NEAR(w[0], raw / (raw + 0.1f), 1e-5f) << i << ", " << j;
            EXPECT_NEAR(w[1], 0.1f / (raw + 0.1f), 1e-5f);
        }
    }
}

TEST(GroundcoatWeights, DifferentPerlinLayersGiveIndependentPatterns) {
    // Each Perlin texture beside a Fixed one, so its share follows its own noise only.
    SurfaceTexture a;
    a.PerlinScale = 0.3f;
    SurfaceTexture b = a;
    b.PerlinLayer = 1;
    // Each texture gets settings of its own. Within one group, a larger share for one would mean a
    // smaller share for the other, and that alone would tie the two patterns together.
    const auto shareOf = [](const SurfaceTexture& t, int i, int j, int width) {
        SurfaceLayers s;
        s.Grass.SurfaceTextures = {t, fixedTexture(0.5f)};
        return pointWeights(s, Water{}, 500, 0, i, j, width)[0];
    };
    const int width = 64;
    std::vector<double> wa, wb;
    double spread = 0.0;
    for (int i = 0; i < width; i += 2) {
        for (int j = 0; j < width; j += 2) {
            wa.push_back(shareOf(a, i, j, width));
            wb.push_back(shareOf(b, i, j, width));
            spread += std::abs(wa.back() - wb.back());
        }
    }
    double ma = 0, mb = 0;
    for (size_t k = 0; k < wa.size(); ++k) {
        ma += wa[k];
        mb += wb[k];
    }
    ma /= static_cast<double>(wa.size());
    mb /= static_cast<double>(wb.size());
    // Pearson correlation from plain sums; dividing each by the number of samples would cancel out
    // in the quotient.
    double cov = 0, va = 0, vb = 0;
    for (size_t k = 0; k < wa.size(); ++k) {
        cov += (wa[k] - ma) * (wb[k] - mb);
        va += (wa[k] - ma) * (wa[k] - ma);
        vb += (wb[k] - mb) * (wb[k] - mb);
    }
    // A flat pattern would make the correlation meaningless, so some variance is required first.
    // The mean difference checked last rules out two patterns that are nearly the same.
    EXPECT_GT(va, 1e-4);
    EXPECT_LT(std::abs(cov / std::sqrt(va * vb)), 0.6);
    EXPECT_GT(spread / static_cast<double>(wa.size()), 0.01);
}

TEST(GroundcoatWeights, HeightLimitsFadeTextureWeightsOverTheirEdges) {
    // Beside a Fixed texture of weight 1, a limited texture of raw weight r has share r / (r + 1).
    SurfaceLayers s;
    SurfaceTexture low = fixedTexture();
    low.minHeightOn = true;
    low.minHeight = 200;
    low.minEdgeWidth = 50;
    SurfaceTexture high = fixedTexture();
    high.maxHeightOn = true;
    high.maxHeight = 400;
    high.maxEdgeWidth = 100;
    // The water lies far below all the tested heights and has no bank, so sand takes nothing from
    // grass.
    Water water;
    water.waterLevel = -100;
    water.waterBankHeight = 0;
    struct Case {
        float h, lowRaw, highRaw;
    };
    // Both fades lie inside the limits. The lower one climbs from 200 to 250, so 225 gives 25/50 =
    // 0.5 and a share of 0.5/1.5 = 1/3; the upper one falls from 300 to 400, so 350 gives 0.5.
    const Case cases[] = {{190, 0, 1}, {200, 0, 1},    {225, 0.5f, 1}, {250, 1, 1},
                          {300, 1, 1}, {350, 1, 0.5f}, {400, 1, 0},    {410, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        s.Grass.SurfaceTextures = {low, fixedTexture()};
        std::vector<float> w = pointWeights(s, water, c.h, 0);
        EXPECT_NEAR(w[0], c.lowRaw / (c.lowRaw + 1), 1e-5f);
        s.Grass.SurfaceTextures = {high, fixedTexture()};
        w = pointWeights(s, water, c.h, 0);
        EXPECT_NEAR(w[0], c.highRaw / (c.highRaw + 1), 1e-5f);
    }
}

TEST(GroundcoatWeights, GroupsWithNothingToShareGiveZeroNotNaN) {
    struct Case {
        const char* what;
        SurfaceLayers layers;
        float h, slope;
        std::vector<float> expected;
    };
    SurfaceLayers cutGrass = oneFixedEach();
    cutGrass.Grass.SurfaceTextures[0].maxHeightOn = true;
    cutGrass.Grass.SurfaceTextures[0].maxHeight = 300;
    SurfaceLayers clearRock = oneFixedEach();
    clearRock.Rock.SurfaceTextures = {fixedTexture(0.0f), fixedTexture(0.0f)};
    SurfaceLayers noRock = oneFixedEach();
    noRock.Rock.SurfaceTextures.clear();
    SurfaceLayers wild = oneFixedEach();
    wild.Grass.PerlinContrast = -3;  // noise of 0 would weigh infinity
    wild.Grass.SurfaceTextures = {SurfaceTexture{}, fixedTexture(-2.0f)};
    wild.Grass.SurfaceTextures[0].TextureOpacity = 0.0f;
    // A group that cannot use its share loses it; the others are not scaled up, so the sum may be
    // 0.5 or even 0. The length of each list follows the textures: two rock textures make five
    // entries, with grass at index 2, and no rock makes three, with grass at index 0.
    const Case cases[] = {
        {"grass cut by its height limit", cutGrass, 500, 0, {0, 0, 0, 0}},
        {"rock of opacity 0 in the band", clearRock, 850, 0, {0, 0, 0.5f, 0, 0}},
        {"no rock textures in the band", noRock, 850, 0, {0.5f, 0, 0}},
        {"infinite and negative weights", wild, 500, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> w = pointWeights(c.layers, Water{}, c.h, c.slope);
        ASSERT_EQ(w.size(), c.expected.size());
        for (size_t k = 0; k < w.size(); ++k) {
            EXPECT_TRUE(std::isfinite(w[k])) << k;
            EXPECT_NEAR(w[k], c.expected[k], 1e-6f) << k;
        }
    }
}

TEST(GroundcoatWeights, PerlinNoiseStaysWithinZeroToOne) {
    float lo = 1.0f, hi = 0.0f;
    for (int k = 0; k < 200000; ++k) {
        // Walks a grid of 997 columns, with k % 997 as the column and k / 997 as the row. x runs
        // from -50 to about 122, so negative coordinates are covered too, and y starts at 5432.1.
        const float x = static_cast<float>(k % 997) * 0.173f - 50.0f;
        const float y = static_cast<float>(k / 997) * 0.291f + 5432.1f;
        const float p = perlinNoise(x, y);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // It uses most of its range, and is 0.5 on the lattice.
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    EXPECT_FLOAT_EQ(perlinNoise(3.0f, 7.0f), 0.5f);
}

}  // namespace
}  // namespace Groundcoat

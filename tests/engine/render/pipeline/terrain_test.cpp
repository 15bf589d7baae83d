/*
 * Checks terrain from its stored samples to the pieces that get drawn: heights and slopes, layer
 * weights and the splat material made from them, and the chunked mesh with its levels of detail.
 * The first tests work on TerrainData alone. The later ones attach it to a Terrain component and
 * then flush it, render a frame and read the statistics, or call collectPieces with a frustum of
 * their own. Component and test share the data by pointer, so edits made after attaching must show
 * up in the next flush, frame or collection.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/frustum.h"
#include "engine/render/terrain.h"
#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

using TerrainTest = PipelineTest;

// One full turn in radians, so sin(u * kTwoPi * 3) makes three waves across the map.
constexpr float kTwoPi = 6.28318530718f;

// Rolling hills with small bumps, like the game's generated hill tracks.
std::shared_ptr<TerrainData> hills(int resolution, const Vector3& size) {
    auto data = std::make_shared<TerrainData>();
    data->setHeightmapResolution(resolution);
    data->setSize(size);
    // Read back because the setter may round the request up, as it does from 100 to 129 in the
    // test below.
    const int res = data->heightmapResolution();
    std::vector<float> h(static_cast<size_t>(res) * static_cast<size_t>(res));
    for (int y = 0; y < res; ++y) {
        for (int x = 0; x < res; ++x) {
            // Dividing by res - 1 puts the last sample at exactly 1.
            const float u = static_cast<float>(x) / static_cast<float>(res - 1);
            const float v = static_cast<float>(y) / static_cast<float>(res - 1);
            // Unsigned arithmetic wraps, so the bumps are the same in each run and the triangle
            // counts stay repeatable. For x 1, y 0 the hash is 73856093, which gives a bump of
            // 0.093 and raises the sample by 0.000372.
            const uint32_t hash =
                (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const float bump = static_cast<float>(hash % 1000u) / 1000.0f;
            // The sum stays between 0.17 and 0.834, inside the 0 to 1 range, so no hill is cut off
            // by clamping.
            h[static_cast<size_t>(y * res + x)] =
                0.5f + 0.25f * std::sin(u * kTwoPi * 3.0f) * std::cos(v * kTwoPi * 2.0f) +
                0.08f * std::sin(u * kTwoPi * 11.0f + v * kTwoPi * 7.0f) + 0.004f * bump;
        }
    }
    data->setHeights(0, 0, res, res, h.data());
    return data;
}

TEST_F(TerrainTest, HeightsRoundTripInterpolateAndRejectBlocksOutsideTheMap) {
    TerrainData data;
    data.setHeightmapResolution(100);
    // Resolutions are a power of two plus one: 100 goes up to 128 + 1.
    EXPECT_EQ(data.heightmapResolution(), 129);
    data.setSize({256, 50, 128});
    // Row by row, three samples wide and two high. The 2.0 and -1.0 lie outside 0 to 1 and come
    // back as 1 and 0.
    const std::vector<float> block{0.0f, 0.5f, 1.0f, 0.25f, 2.0f, -1.0f};
    ASSERT_TRUE(data.setHeights(10, 20, 3, 2, block.data()));
    EXPECT_EQ(data.getHeights(10, 20, 3, 2),
              (std::vector<float>{0.0f, 0.5f, 1.0f, 0.25f, 1.0f, 0.0f}));
    // Stored samples are fractions of the terrain's height: 0.5 of 50 m.
    EXPECT_FLOAT_EQ(data.getHeight(11, 20), 25.0f);
    // Half way between samples (10, 20) and (11, 20) in x, on row 20.
    EXPECT_NEAR(data.getInterpolatedHeight(10.5f / 128.0f, 20.0f / 128.0f), 12.5f, 1e-3f);
    // Half way in y between samples (11, 20) and (11, 21), which hold 0.5 and the clamped 1.0:
    // 0.75 * 50 = 37.5.
    EXPECT_NEAR(data.getInterpolatedHeight(11.0f / 128.0f, 20.5f / 128.0f), 37.5f, 1e-3f);
    // A refused write must leave the version alone, since nothing changed.
    const uint64_t version = data.heightsVersion();
    Log::clearCapture();
    // Columns 127 to 129 are asked for, and the last valid one is 128.
    EXPECT_FALSE(data.setHeights(127, 0, 3, 1, block.data()));
    EXPECT_TRUE(data.getHeights(-1, 0, 2, 2).empty());
    EXPECT_EQ(data.heightsVersion(), version);
    EXPECT_EQ(Log::count("leaves the 129x129 map"), 2u);
}

TEST_F(TerrainTest, SteepnessAndNormalsFollowTheSlope) {
    struct Case {
        float rise;  // height gained across the terrain's 100 m width
        float degrees;
    };
    // The angle is atan(rise / 100): a rise of 200 gives atan(2) = 63.435 degrees and 50 gives
    // atan(0.5) = 26.565.
    for (const Case& c : {Case{0, 0}, Case{100, 45}, Case{200, 63.435f}, Case{50, 26.565f}}) {
        TerrainData data;
        data.setHeightmapResolution(33);
        // The flat case still gets a height of 1 m. Its samples are all zero, so that height does
        // not affect the result.
        data.setSize({100, std::max(c.rise, 1.0f), 100});
        std::vector<float> ramp(33 * 33);
        for (int y = 0; y < 33; ++y) {
            for (int x = 0; x < 33; ++x) {
                ramp[static_cast<size_t>(y * 33 + x)] =
                    c.rise > 0 ? static_cast<float>(x) / 32.0f : 0;
            }
        }
        data.setHeights(0, 0, 33, 33, ramp.data());
        // The centre, a point between samples, and a corner, where neighbours are missing on two
        // sides.
        for (const Vector2 p : {Vector2(0.5f, 0.5f), Vector2(0.13f, 0.77f), Vector2(0.0f, 1.0f)}) {
            EXPECT_NEAR(data.getSteepness(p.x, p.y), c.degrees, 0.05f) << c.rise;
            const Vector3 n = data.getInterpolatedNormal(p.x, p.y);
            // The ramp climbs along x alone, so the normal leans toward -x and has no z part.
            EXPECT_NEAR(n.z, 0.0f, 1e-5f);
            EXPECT_LE(n.x, 0.0f) << "faces away from the rise";
            EXPECT_NEAR(data.getInterpolatedHeight(p.x, p.y), c.rise * p.x, 1e-2f);
        }
    }
}

TEST_F(TerrainTest, AlphamapsRoundTripAndFeedTheSplatMaterial) {
    auto data = std::make_shared<TerrainData>();
    data->setHeightmapResolution(33);
    data->setSize({200, 20, 100});
    data->setAlphamapResolution(16);
    auto rock = Texture2D::solid({0.4f, 0.4f, 0.4f, 1});
    // Five layers are one more than the four channels of a control texture, so a second texture is
    // needed.
    std::vector<TerrainLayer> layers(5);
    layers[0].diffuseTexture = rock;
    layers[0].tileSize = {10, 20};
    layers[0].tileOffset = {5, 5};
    layers[4].normalMapTexture = Texture2D::flatNormal();
    data->setTerrainLayers(layers);
    ASSERT_EQ(data->alphamapLayers(), 5);

    // Two texels in one row with five weights each, indexed as texel * 5 + layer.
    std::vector<float> weights(2 * 1 * 5, 0.0f);
    weights[0 * 5 + 1] = 1.0f;            // (3, 7): all layer 1
    weights[1 * 5 + 2] = 64.0f / 255.0f;  // (4, 7): layers 2 and 4, in whole byte steps
    weights[1 * 5 + 4] = 191.0f / 255.0f;
    ASSERT_TRUE(data->setAlphamaps(3, 7, 2, 1, 5, weights.data()));
    EXPECT_EQ(data->getAlphamaps(3, 7, 2, 1), weights);
    Log::clearCapture();
    EXPECT_FALSE(data->setAlphamaps(0, 0, 1, 1, 4, weights.data()));
    EXPECT_EQ(Log::count("4 layers given, 5 expected"), 1u);
    // Untouched texels keep all of layer 0.
    EXPECT_EQ(data->getAlphamaps(0, 0, 1, 1), (std::vector<float>{1, 0, 0, 0, 0}));
    // Weights are kept at the shader's byte precision: the nearest step, clamped, NaN as 0.
    const float given[5] = {0.2f, 0.5f, 1.5f, -0.2f, std::nanf("")};
    // 0.2 * 255 is 51, and 0.5 * 255 = 127.5 goes up to 128. The weights are not rescaled to add
    // up to 1.
    ASSERT_TRUE(data->setAlphamaps(9, 9, 1, 1, 5, given));
    EXPECT_EQ(data->getAlphamaps(9, 9, 1, 1),
              (std::vector<float>{51.0f / 255.0f, 128.0f / 255.0f, 1.0f, 0.0f, 0.0f}));
    // Texel (9, 9) of a 16-wide map, five bytes per texel, layer 1.
    EXPECT_EQ(data->alphamapBytes()[(9 * 16 + 9) * 5 + 1], 128);

    GameObject* go = GameObject::create("Terrain");
    auto* terrain = go->addComponent<Terrain>();
    terrain->terrainData = data;
    const auto& m = terrain->splatMaterial();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader()->name(), "Terrain/Splat");
    EXPECT_TRUE(m->isKeywordEnabled("LAYERS_8"));
    // One layer with a normal map is enough to turn this on.
    EXPECT_TRUE(m->isKeywordEnabled("NORMALMAP_ON"));
    EXPECT_EQ(m->getTexture("_Splat0"), rock);
    // Tiling is terrain size over tile size: 200 / 10 and 100 / 20.
    EXPECT_EQ(m->getTextureScale("_Splat0"), Vector2(20, 5));
    // The offset is divided by the tile size: 5 / 10 and 5 / 20.
    EXPECT_EQ(m->getTextureOffset("_Splat0"), Vector2(0.5f, 0.25f));
    auto control0 = std::dynamic_pointer_cast<Texture2D>(m->getTexture("_Control0"));
    auto control1 = std::dynamic_pointer_cast<Texture2D>(m->getTexture("_Control1"));
    ASSERT_TRUE(control0 && control1);
    // Reads one channel of a 16-wide RGBA texture. Layer n lies in control texture n / 4, channel
    // n % 4, so layer 4 is channel 0 of _Control1.
    auto texel = [](const Texture2D& t, int x, int y, int c) {
        return t.pixels()[(static_cast<size_t>(y) * 16 + static_cast<size_t>(x)) * 4 +
                          static_cast<size_t>(c)];
    };
    EXPECT_EQ(texel(*control0, 3, 7, 1), 255);
    EXPECT_EQ(texel(*control0, 4, 7, 2), 64);
    EXPECT_EQ(texel(*control1, 4, 7, 0), 191);
    EXPECT_EQ(texel(*control0, 0, 0, 0), 255);

    // A changed weight reaches the texture on the next draw.
    const float paint[5] = {0, 0, 0, 1, 0};
    data->setAlphamaps(0, 0, 1, 1, 5, paint);
    terrain->flush();
    // Read through the pointer fetched before the change, so the flush has to update the same
    // texture and not swap in a new one.
    EXPECT_EQ(texel(*control0, 0, 0, 0), 0);
    EXPECT_EQ(texel(*control0, 0, 0, 3), 255);
}

TEST_F(TerrainTest, LevelsOfDetailKeepATypicalViewNearFiftyThousandTriangles) {
    Screen::setSize(1280, 720);
    auto data = hills(513, {1000, 120, 1000});
    GameObject* go = GameObject::create("Terrain");
    auto* terrain = go->addComponent<Terrain>();
    terrain->terrainData = data;
    terrain->materialTemplate = material(opaque, kWhite);
    ASSERT_EQ(data->heightmapResolution(), 513);

    // A driver's view: a few metres above the ground near one edge, looking across.
    Camera* cam = camera("Cam");
    // The map is 1000 m wide, so 0.5 and 0.06 are the same spot as x 500, z 60, and the eye ends
    // up 3 m above the ground there.
    const Vector3 eye{500, data->getInterpolatedHeight(0.5f, 0.06f) + 3.0f, 60};
    cam->transform().setPosition(eye);
    cam->transform().setEulerAngles({8, 0, 0});
    frame();
    const int triangles = RenderStats::lastFrame().triangles;
    // The terrain is the only thing in the scene, so each draw call is one of its pieces.
    const int chunks = RenderStats::lastFrame().drawCalls;
    // 16 by 16 chunks, each 32 quads along a side of the 512-quad map.
    EXPECT_EQ(terrain->chunkCount(), 256);
    EXPECT_LT(chunks, 256) << "chunks outside the view are culled";
    // The lower bound catches ground that goes missing or turns too coarse, which the upper bound
    // alone would let pass.
    EXPECT_GT(triangles, 15000);
    EXPECT_LT(triangles, 60000) << "full detail would be " << 512 * 512 * 2;
    RecordProperty("triangles", triangles);
    RecordProperty("chunks", chunks);

    // From high above everything is far: fewer triangles still. Flat ground needs no detail.
    cam->transform().setPosition({500, 900, -400});
    cam->transform().setEulerAngles({45, 0, 0});
    frame();
    EXPECT_LT(RenderStats::lastFrame().triangles, triangles);
    std::vector<float> flat(513 * 513, 0.3f);
    data->setHeights(0, 0, 513, 513, flat.data());
    cam->transform().setPosition(eye);
    cam->transform().setEulerAngles({8, 0, 0});
    frame();
    // Every chunk in view at its coarsest: 2×2 quads and their skirts, 24 triangles.
    EXPECT_LE(RenderStats::lastFrame().triangles, terrain->chunkCount() * 24);
    // 0.3 of the 120 m height.
    EXPECT_NEAR(terrain->sampleHeight({321, 0, 654}), 36.0f, 1e-3f);
}

// Far chunks in 2×2 groups draw as one: every chunk seen chunk by chunk is inside a drawn piece,
// never coarser (no fewer triangles), in fewer draws; groups follow a change of heights.
TEST_F(TerrainTest, FarChunksDrawInGroupsCoveringEveryChunkNoCoarser) {
    auto data = hills(257, {1000, 120, 1000});
    GameObject* go = GameObject::create("Terrain");
    auto* terrain = go->addComponent<Terrain>();
    terrain->terrainData = data;
    terrain->materialTemplate = material(opaque, kWhite);
    // No frame is rendered in this test, so the terrain is flushed by hand.
    terrain->flush();

    auto collect = [&](const Vector3& eye, bool chunkByChunk) {
        const Matrix4x4 view = glm::lookAt(eye, Vector3(500, 0, 500), Vector3(0, 1, 0));
        const Frustum frustum(glm::perspective(1.0f, 16.0f / 9.0f, 1.0f, 3000.0f) * view);
        PieceRequest request;
        request.viewPosition = eye;
        // The request holds a plain pointer, so the frustum must live until collectPieces returns.
        request.frustum = &frustum;
        request.lodScale = 600.0f;
        // Asking for all sub-meshes turns grouping off and gives the chunk-by-chunk list that the
        // groups are compared with.
        request.allSubMeshes = chunkByChunk;
        std::vector<RenderPiece> out;
        terrain->collectPieces(request, out);
        return out;
    };
    auto indices = [](const std::vector<RenderPiece>& pieces) {
        size_t n = 0;
        for (const RenderPiece& p : pieces) {
            n += p.indexCount;
        }
        return n;
    };
    auto check = [&](const Vector3& eye) {
        const std::vector<RenderPiece> grouped = collect(eye, false);
        const std::vector<RenderPiece> single = collect(eye, true);
        // More indices mean more triangles, so a total at least as large shows that grouping did
        // not cost detail overall.
        EXPECT_GE(indices(grouped), indices(single)) << "eye y " << eye.y;
        EXPECT_LE(grouped.size(), single.size()) << "eye y " << eye.y;
        for (const RenderPiece& chunk : single) {
            // A chunk counts as covered when the bounds of a single grouped piece contain its own,
            // with 1 mm of slack for rounding.
            const bool covered = std::any_of(grouped.begin(), grouped.end(), [&](const auto& g) {
                return glm::all(glm::lessThanEqual(g.bounds.min(), chunk.bounds.min() + 1e-3f)) &&
                       glm::all(glm::greaterThanEqual(g.bounds.max(), chunk.bounds.max() - 1e-3f));
            });
            EXPECT_TRUE(covered) << "eye y " << eye.y << ": a chunk at " << chunk.bounds.center.x
                                 << ", " << chunk.bounds.center.z;
        }
        return std::pair(grouped.size(), single.size());
    };
    const auto [farGrouped, farSingle] = check({500, 2000, -800});
    // A group replaces four chunks, so full grouping would give a quarter of the draws; fewer than
    // half is required.
    EXPECT_LT(farGrouped * 2, farSingle) << "a view from far away draws mostly groups";
    check({500, 80, 20});
    // Looking away from most of the ground: chunks out of view do not stop their group.
    check({500, 300, -300});

    std::vector<float> raised(257 * 257, 0.9f);
    // No flush follows, so the next collection has to pick up the new heights itself.
    data->setHeights(0, 0, 257, 257, raised.data());
    check({500, 2000, -800});
    // The ground is now at 0.9 * 120 = 108 m, and the lower edge of the bounds has to rise with
    // it.
    EXPECT_GT(terrain->bounds().min().y, 100.0f) << "raised ground";
}

}  // namespace
}  // namespace engine::pipeline_test

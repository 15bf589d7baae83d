/*
 * Checks the terrain painter through its component: how it numbers layers, places water and
 * decides when to repaint. Tests either call runScript() for an immediate paint or advance frames
 * to exercise the live and start-up paths. Painted weights are compared with a separately computed
 * reference. Where a test must know whether a paint happened, it clears splatTextureIndex first
 * and looks for new entries, or watches lastUpdate, which reads -1 before the first live run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/scene/render_settings.h"
#include "engine/render/scene/terrain.h"
#include "rendering/terrain/alpha_map.h"
#include "rendering/terrain/groundcoat.h"
#include "rendering/terrain/groundcoat_viewpoint.h"
#include "tests/rendering/terrain/groundcoat_test_support.h"

namespace Groundcoat {
namespace {

// The painter sits on an object of its own and reaches the terrain only through its terrain field.
// The raw pointers are good only while the engine lives, so the engine is made first and nothing
// uses them after TearDown.
class GroundcoatComponent : public ::testing::Test {
protected:
    void SetUp() override {
        eng = std::make_unique<engine::Engine>();
        engine::Log::setStderrEnabled(false);
        terrainObject = engine::GameObject::create("Terrain");
        terrain = terrainObject->addComponent<engine::Terrain>();
        coat = engine::GameObject::create("Painter")->addComponent<Groundcoat>();
        coat->terrain = terrain;
    }
    void TearDown() override { eng.reset(); }

    // Advances in fixed steps of 1/60 s, so the interval test can reckon in whole frames.
    void frames(int n) {
        for (int k = 0; k < n; ++k) {
            eng->frame(1.0 / 60.0);
        }
    }

    std::unique_ptr<engine::Engine> eng;
    engine::GameObject* terrainObject = nullptr;
    engine::Terrain* terrain = nullptr;
    Groundcoat* coat = nullptr;
};

// The alpha map the terrain holds is the reference's, layer for layer, to the byte.
void expectHeldMapIsTheReference(const Groundcoat& coat, const engine::TerrainData& data) {
    // The reference is worked out from the painter's present settings, so call this after a paint
    // and before changing layers or water.
    const std::vector<float> reference =
        computeAlphaMapReference(coat.surfaceLayers, coat.water, data);
    const int a = data.alphamapResolution();
    const std::vector<float> held = data.getAlphamaps(0, 0, a, a);
    ASSERT_EQ(held.size(), reference.size());
    for (size_t k = 0; k < held.size(); ++k) {
        // Weights held as bytes can be off by half a step, 0.5 / 255 or about 0.00196, and the
        // extra 1e-6 covers float rounding. A weight of 0.5 is 127.5 steps, so it is held as 127
        // or 128 and just fits.
        ASSERT_NEAR(held[k], reference[k], 0.5f / 255.0f + 1e-6f) << k;
    }
}

TEST_F(GroundcoatComponent, LayersAreNumberedGroupByGroup) {
    terrain->terrainData = test::hills(3, 65, 32, 1);
    // The tile size serves as a tag: it differs for each texture, so a built layer can be traced
    // back to the texture it came from.
    auto tex = [](float tile) {
        SurfaceTexture t = test::fixedTexture();
        t.textureTileSize = {tile, tile};
        return t;
    };
    coat->surfaceLayers.Rock.SurfaceTextures = {tex(1), tex(2)};
    coat->surfaceLayers.Grass.SurfaceTextures = {tex(3)};
    coat->surfaceLayers.Snow.SurfaceTextures = {tex(4), tex(5), tex(6)};
    coat->runScript();
    const std::string none = Groundcoat::kMissingTexture;
    // Numbers run on from one group to the next, and unused slots hold the missing marker. Rock
    // takes 0 and 1, Grass takes 2, the group left empty takes none, and Snow goes on with 3 to 5.
    const std::vector<std::vector<std::string>> expected = {
        {"0", "1", none}, {"2", none, none}, {none, none, none}, {"3", "4", "5"}};
    EXPECT_EQ(coat->splatTextureIndex, expected);
    EXPECT_EQ(coat->terrainData, terrain->terrainData);
    const auto& built = terrain->terrainData->terrainLayers();
    ASSERT_EQ(built.size(), 6u);
    for (size_t k = 0; k < built.size(); ++k) {
        // Layer k has to come from the texture tagged k + 1. Layer 3, for example, is Snow's first
        // texture, with tile size 4.
        EXPECT_FLOAT_EQ(built[k].tileSize.x, static_cast<float>(k + 1));
    }
    expectHeldMapIsTheReference(*coat, *terrain->terrainData);
}

// A terrain painted once keeps its weights; the painter's buffers stay only for live repaints.
TEST_F(GroundcoatComponent, PainterBuffersStayOnlyForLivePreview) {
    terrain->terrainData = test::hills(3, 65, 32, 1);
    coat->surfaceLayers.Rock.SurfaceTextures = {test::fixedTexture()};
    coat->surfaceLayers.Grass.SurfaceTextures = {test::fixedTexture()};
    // The last pass turns live preview off again, which shows that buffers kept by the middle pass
    // are dropped and not merely left unmade. The painted weights must be the same in each pass.
    for (const bool live : {false, true, false}) {
        SCOPED_TRACE(live);
        coat->livePreview = live;
        coat->runScript();
        EXPECT_EQ(coat->keepsPainter(), live);
        expectHeldMapIsTheReference(*coat, *terrain->terrainData);
    }
}

TEST_F(GroundcoatComponent, WaterSitsAtTheTerrainCentreAtWaterLevel) {
    auto data = std::make_shared<engine::TerrainData>();
    data->setSize({1000, 600, 800});
    const int r = data->heightmapResolution();
    std::vector<float> heights(static_cast<size_t>(r * r), 0.0f);
    heights[0] = 1.0f;  // one full-height sample, so the bounds are 600 high
    data->setHeights(0, 0, r, r, heights.data());
    terrain->terrainData = data;
    auto* waterObject = engine::GameObject::create("Lake");
    coat->water.waterTransform = &waterObject->transform();
    struct Case {
        engine::Vector3 terrainAt;
        engine::Vector2 scale, offset;
        engine::Vector3 position, localScale;
    };
    // The water's x and z are the terrain's corner plus half its size plus the offset: -200 + 500
    // + 10 = 310 and 50 + 400 - 20 = 430. Its scale is a tenth of the size times the factor: 1000
    // / 10 * 2 = 200 and 800 / 10 * 0.5 = 40. The height stays at 100 even when the terrain is
    // raised by 5, so the water level is a world height.
    const Case cases[] = {
        {{0, 0, 0}, {1, 1}, {0, 0}, {500, 100, 400}, {100, 1, 80}},
        {{-200, 5, 50}, {2, 0.5f}, {10, -20}, {310, 100, 430}, {200, 1, 40}},
    };
    for (const Case& c : cases) {
        terrainObject->transform().setPosition(c.terrainAt);
        coat->water.waterObjectScale = c.scale;
        coat->water.waterPositionOffset = c.offset;
        coat->runScript();
        const engine::Vector3 p = waterObject->transform().position();
        const engine::Vector3 s = waterObject->transform().localScale();
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(p[a], c.position[a], 1e-3f) << a;
            EXPECT_NEAR(s[a], c.localScale[a], 1e-4f) << a;
        }
    }
}

TEST_F(GroundcoatComponent, LiveRegenerationHonoursItsSwitchesLimitAndInterval) {
    struct Case {
        const char* what;
        int alphaMap;
        bool live, lowRes, extended;
        bool runs;
    };
    // A run needs both switches on and a map within the limit. The rows bracket that limit: 256
    // runs and 512 does not, while the extended setting lets 1024 through but not 2048.
    const Case cases[] = {
        {"256, both switches on", 256, true, true, false, true},
        {"512 is past the limit", 512, true, true, false, false},
        {"live preview off", 256, false, true, false, false},
        {"low resolution off", 256, true, false, false, false},
        {"1024 with the extended limit", 1024, true, true, true, true},
        {"2048 even with it", 2048, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terrain->terrainData = test::hills(5, 33, c.alphaMap, 1);
        coat->livePreview = c.live;
        coat->lowRes = c.lowRes;
        coat->extendedLivePreview = c.extended;
        // Putting back -1 keeps the previous case's run from holding this one up, as the time
        // since then is always over 0.1 s. It also marks "did not run" for the check below.
        coat->lastUpdate = -1.0f;
        // Emptied so that entries found after the frame can only come from a paint in that frame.
        coat->splatTextureIndex.clear();
        coat->surfaceLayers = test::oneFixedEach();
        frames(1);
        EXPECT_EQ(!coat->splatTextureIndex.empty(), c.runs);
        EXPECT_EQ(coat->lastUpdate != -1.0f, c.runs);
    }

    // With the defaults: the first frame, then only frames more than 0.1 s after the last run.
    terrain->terrainData = test::hills(5, 33, 64, 1);
    coat->livePreview = coat->lowRes = true;
    coat->extendedLivePreview = false;
    coat->lastUpdate = -1.0f;
    std::vector<float> runs;
    for (int k = 0; k < 30; ++k) {
        const float before = coat->lastUpdate;
        frames(1);
        // A changed lastUpdate is the sign of a live run, so the list ends up with the time of
        // each run.
        if (coat->lastUpdate != before) {
            runs.push_back(coat->lastUpdate);
        }
    }
    ASSERT_GE(runs.size(), 3u);
    for (size_t k = 1; k < runs.size(); ++k) {
        // Six frames come to 0.1 s, which is not more than the interval, so a run is expected on
        // the seventh, after about 0.117 s. The upper bound of 0.125 s leaves room for rounding
        // but rejects a wait of eight frames, about 0.133 s.
        EXPECT_GT(runs[k] - runs[k - 1], 0.1f);
        EXPECT_LT(runs[k] - runs[k - 1], 0.1f + 1.5f / 60.0f);
    }
}

TEST_F(GroundcoatComponent, PaintOnStartPaintsOnceWhateverTheMapSize) {
    // The driving terrain's 512² map is past the live limit; the start switch paints it anyway,
    // once, and live regeneration stays off.
    for (const bool paint : {false, true}) {
        SCOPED_TRACE(paint);
        terrain->terrainData = test::hills(5, 33, 512, 1);
        // Each pass needs a new component, because painting on start happens only once in a
        // component's life.
        Groundcoat* c = engine::GameObject::create("Starter")->addComponent<Groundcoat>();
        c->terrain = terrain;
        c->surfaceLayers = test::oneFixedEach();
        c->paintOnStart = paint;
        frames(1);
        EXPECT_EQ(!c->splatTextureIndex.empty(), paint);
        // Painting gives one layer for each of the four groups. Without it, the terrain keeps the
        // single layer it was made with.
        EXPECT_EQ(terrain->terrainData->alphamapLayers(), paint ? 4 : 1);
        // Cleared after the first frame, so that a second paint in the next three would show up as
        // new entries.
        c->splatTextureIndex.clear();
        frames(3);
        EXPECT_TRUE(c->splatTextureIndex.empty());
        // The start paint leaves the live timer alone, so -1 here also shows that no live run took
        // place.
        EXPECT_EQ(c->lastUpdate, -1.0f);
    }
}

TEST_F(GroundcoatComponent, ViewpointShowsItsCameraAndGivesTheFogBack) {
    engine::GameObject* view = engine::GameObject::create("View");
    view->setActive(false);
    auto* point = engine::GameObject::create("Viewpoint")->addComponent<GroundcoatViewpoint>();
    point->view = view;
    point->fogDensity = 0.0002f;
    engine::RenderSettings::fogDensity() = 0.0011f;
    point->Show(true);
    EXPECT_TRUE(view->activeSelf());
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 0.0002f);
    // A repeated Show(true) must not save the fog again. By now the scene holds the viewpoint's
    // own 0.0002, and saving that would make the next Show(false) restore 0.0002 instead of
    // 0.0011.
    point->Show(true);
    point->Show(false);
    EXPECT_FALSE(view->activeSelf());
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 0.0011f);
    // Switched off while shown, it still hands the scene's fog back.
    point->Show(true);
    // This path has no Show(false), so the restore has to come from the viewpoint being
    // deactivated.
    point->gameObject().setActive(false);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 0.0011f);
}

}  // namespace
}  // namespace Groundcoat

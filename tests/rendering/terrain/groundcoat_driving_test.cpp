#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/assets/terrain_data.h"
#include "engine/render/scene/terrain.h"
#include "rendering/terrain/groundcoat.h"
#include "tests/game/driving/driving_scene_fixture.h"

namespace {

// The shipped driving scene: the painter covers the hill world with all four groups and leaves
// the lake where the world put it.
using GroundcoatDriving = DrivingScene;

TEST_F(GroundcoatDriving, PaintsEveryGroupAndKeepsTheLakeInPlace) {
    ASSERT_TRUE(startLevel(1, 1));
    engine::GameObject* painter = engine::GameObject::find("/Groundcoat");
    ASSERT_NE(painter, nullptr);
    auto* coat = painter->getComponent<Groundcoat::Groundcoat>();
    ASSERT_NE(coat, nullptr);
    ASSERT_TRUE(coat->terrainData);
    const engine::TerrainData& data = *coat->terrainData;
    ASSERT_EQ(data.terrainLayers().size(), 8u);
    ASSERT_EQ(data.alphamapLayers(), 8);
    for (const auto& row : coat->splatTextureIndex) {
        for (const auto& entry : row) {
            EXPECT_NE(entry, Groundcoat::Groundcoat::kMissingTexture);
        }
    }

    // Texels where each group (two layers each, in group order) holds most of the ground.
    const int a = data.alphamapResolution();
    const std::vector<float> map = data.getAlphamaps(0, 0, a, a);
    std::array<int, 4> ruling{};
    for (size_t t = 0; t < map.size() / 8; ++t) {
        const float* w = &map[t * 8];
        float sum = 0.0f;
        for (int layer = 0; layer < 8; ++layer) {
            ASSERT_GE(w[layer], 0.0f);
            sum += w[layer];
        }
        // Each weight is kept to the nearest byte step.
        ASSERT_LE(sum, 1.0f + 8.0f * 0.5f / 255.0f);
        for (int g = 0; g < 4; ++g) {
            ruling[static_cast<size_t>(g)] += w[2 * g] + w[2 * g + 1] > 0.6f ? 1 : 0;
        }
    }
    const double texels = static_cast<double>(a) * a;
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_GT(ruling[static_cast<size_t>(g)] / texels, 0.002);
    }

    const engine::GameObject* lake = engine::GameObject::find("/HillWorld/Lake");
    ASSERT_NE(lake, nullptr);
    const engine::Vector3 p = lake->transform().position();
    const engine::Vector3 s = lake->transform().localScale();
    EXPECT_NEAR(p.x, 1480.0f, 0.01f);
    EXPECT_NEAR(p.y, 100.0f, 0.01f);
    EXPECT_NEAR(p.z, 2060.0f, 0.01f);
    EXPECT_NEAR(s.x, 69.0f, 0.01f);
    EXPECT_NEAR(s.y, 1.0f, 1e-5f);
    EXPECT_NEAR(s.z, 69.0f, 0.01f);
}

}  // namespace

#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "game/world/road_mesh.h"
#include "tests/game/world/world_test_support.h"

namespace game {
namespace {

// Every level's ribbon: lean, with unit normals that agree with the winding (front faces
// outward, the surface seen from above), no slivers, bounds around it, and the asphalt on the
// centreline.
TEST(RoadMesh, EveryLevelsRibbonIsLeanSoundAndOnTheCentreline) {
    const RoadMeshSettings settings;
    for (const HillRoad& road : test::shippedLayout().roads) {
        const auto mesh = makeRoadMesh(road, settings);
        const std::vector<RoadStation> st = test::stationsOf(road);
        const float length = st.back().distance;
        ASSERT_EQ(mesh->subMeshCount(), 2);
        ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
        ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
        // Held without slack: streams at their size, indices at 16 bits.
        EXPECT_EQ(mesh->vertices.capacity(), mesh->vertices.size());
        EXPECT_EQ(mesh->tangents.capacity(), mesh->vertices.size());
        EXPECT_EQ(mesh->indexBytes(), mesh->indexCount() * sizeof(uint16_t));
        const size_t triangles = mesh->indexCount() / 3;
        RecordProperty("level" + std::to_string(road.level) + "_triangles",
                       std::to_string(triangles));
        EXPECT_LE(static_cast<float>(triangles), length * 5.5f) << road.level;
        const engine::Bounds& bounds = mesh->bounds();
        for (int sub = 0; sub < 2; ++sub) {
            const std::vector<uint32_t>& idx = mesh->triangles(sub);
            ASSERT_EQ(idx.size() % 3, 0u);
            for (size_t i = 0; i < idx.size(); i += 3) {
                ASSERT_LT(std::max({idx[i], idx[i + 1], idx[i + 2]}), mesh->vertices.size());
                const engine::Vector3& a = mesh->vertices[idx[i]];
                const engine::Vector3 face =
                    glm::cross(mesh->vertices[idx[i + 1]] - a, mesh->vertices[idx[i + 2]] - a);
                ASSERT_GT(glm::length(face) * 0.5f, 1e-3f) << "sliver, level " << road.level;
                for (int k = 0; k < 3; ++k) {
                    const engine::Vector3& n = mesh->normals[idx[i + k]];
                    ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
                    // The engine's front faces wind clockwise seen from their outside.
                    ASSERT_LT(glm::dot(face, n), 0.0f) << "level " << road.level << " sub " << sub;
                    if (sub == 0) {
                        ASSERT_GT(n.y, 0.95f) << "level " << road.level;
                    }
                }
            }
        }
        for (const engine::Vector3& v : mesh->vertices) {
            ASSERT_TRUE(
                engine::Bounds::fromMinMax(bounds.min() - 1e-3f, bounds.max() + 1e-3f).contains(v));
        }
        // Asphalt edges come in pairs per cross-section (10 vertices each): their middle is
        // the centreline, except where the ends ease down onto the ground.
        ASSERT_EQ(mesh->vertices.size(), st.size() * 10);
        for (size_t i = 0; i < st.size(); ++i) {
            const engine::Vector3 mid =
                (mesh->vertices[i * 10] + mesh->vertices[i * 10 + 1]) * 0.5f;
            const float ends = std::min(st[i].distance, length - st[i].distance);
            EXPECT_LT(glm::length(engine::Vector3(mid.x, 0, mid.z) -
                                  engine::Vector3(st[i].position.x, 0, st[i].position.z)),
                      1e-2f);
            EXPECT_NEAR(mid.y, st[i].position.y, ends >= settings.endApron ? 1e-3f : 0.15f);
            EXPECT_NEAR(glm::length(mesh->vertices[i * 10 + 1] - mesh->vertices[i * 10]),
                        road.width, 1e-2f);
        }
    }
}

}  // namespace
}  // namespace game

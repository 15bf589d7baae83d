/*
 * Plants forests on a small physics scene and checks where the trees stand and how they are merged
 * for drawing. Equal seeds make two forests comparable: one is planted bare, the other with
 * ground, clearance and height rules, and the second must equal the first with the forbidden trees
 * removed. The physics system has to be in the engine and the ground in place before the planting
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ambience/forest_maker.h"
#include "ambience/tree_mesh.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/terrain_data.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"
#include "tests/ambience/ambience_fixture.h"

namespace {

using engine::Vector3;

constexpr int kTerrainLayer = 9;
constexpr float kHigh = 10.0f;

// Plain copies of what is compared, because the bare forest's objects are destroyed before the
// dressed one is planted.
struct Planted {
    Vector3 position;
    float scale;
};

// A forest over a terrain whose west part lies low (below the lowest ground allowed) and a road
// along the z axis, raised on the terrain's layer.
class ForestDressingTest : public AmbienceTest {
protected:
    ForestDressingTest() {
        eng.addSystem(&physics);
        auto data = std::make_shared<engine::TerrainData>();
        data->setHeightmapResolution(33);
        data->setSize({200, 40, 200});
        std::vector<float> heights(33 * 33);
        for (int z = 0; z < 33; ++z) {
            for (int x = 0; x < 33; ++x) {
                // Samples are 6.25 apart from x = -100: below -50 the ground lies at 2.
                heights[static_cast<size_t>(z * 33 + x)] = x < 8 ? 0.05f : kHigh / 40.0f;
            }
        }
        data->setHeights(0, 0, 33, 33, heights.data());
        terrain = engine::GameObject::create("Terrain");
        terrain->setLayer(kTerrainLayer);
        // Moves the corner of the 200 m terrain so that it is centred on the origin, with the road
        // along its middle.
        terrain->transform().setPosition({-100, 0, -100});
        terrain->addComponent<engine::TerrainCollider>()->terrainData = data;
        road = engine::GameObject::create("Road");
        road->setLayer(kTerrainLayer);
        // The box is 0.4 m thick and centred 0.2 m above the high ground, so it rests on the
        // terrain with its top at 10.4 m.
        road->transform().setPosition({0, kHigh + 0.2f, 0});
        road->addComponent<engine::BoxCollider>()->size = {4, 0.4f, 200};
    }
    // The physics world belongs to this class and is destroyed before the base's engine, so it
    // must leave the engine first.
    ~ForestDressingTest() override { eng.removeSystem(&physics); }

    // Plants from `seed`; `dress` sets the extra fields. Returns the copies left in the scene.
    std::vector<engine::GameObject*> plant(uint64_t seed, bool dress, float chunk = 0.0f) {
        // The generator is shared, so it is reseeded right before planting; the draws then do not
        // depend on what used it earlier.
        engine::Random::shared().reseed(seed);
        engine::GameObject* tree = engine::GameObject::create("TreeTemplate");
        tree->addComponent<engine::MeshFilter>()->mesh =
            ambience::makeTreeMesh(9.0f, {0.4f, 0.3f, 0.2f, 1}, {0.1f, 0.4f, 0.1f, 1});
        tree->addComponent<engine::MeshRenderer>()->sharedMaterials = {
            std::make_shared<engine::Material>(engine::Shader::find("Standard"))};
        tree->setActive(false);
        auto* maker = engine::GameObject::create("Forest")->addComponent<ambience::ForestMaker>();
        maker->m_treeTemplate = tree;
        maker->m_amount = 10;
        maker->m_radiusDistance = 6.0f;
        if (dress) {
            // A layer mask with one bit per layer: layer 9 is 1 << 9 = 512. The terrain and the
            // road share it, so the planting rays meet both.
            maker->m_groundLayers = 1 << kTerrainLayer;
            maker->m_clearance = 3.0f;
            maker->m_lowestGround = 5.0f;
            maker->m_chunkSize = chunk;
        }
        // The maker plants when it starts, so its fields must be set before this frame.
        frames(1);
        std::vector<engine::GameObject*> copies;
        engine::World::current().visitAll(false, [&](engine::GameObject& go) {
            // Copies keep the template's name, so the template itself is told apart by its
            // address.
            if (go.name() == "TreeTemplate" && &go != tree) {
                copies.push_back(&go);
            }
            return true;
        });
        return copies;
    }
    static std::vector<Planted> describe(const std::vector<engine::GameObject*>& copies) {
        std::vector<Planted> out;
        for (engine::GameObject* c : copies) {
            out.push_back({c->transform().position(), c->transform().localScale().x});
        }
        return out;
    }

    engine::PhysicsWorld physics;
    engine::GameObject* terrain = nullptr;
    engine::GameObject* road = nullptr;
};

TEST_F(ForestDressingTest, TreesStandOnTheTerrainAwayFromRoadsAndLowGroundWithTheSameDraws) {
    const std::vector<Planted> bare = describe(plant(7, false));
    engine::World::current().visitAll(false, [&](engine::GameObject& go) {
        if (go.name() == "TreeTemplate" || go.name() == "Forest") {
            engine::destroy(&go);
        }
        return true;
    });
    // The destroyed objects are gone after this frame. Otherwise the next plant() would collect
    // the bare copies too, as they have the same name.
    frames(1);
    const std::vector<Planted> dressed = describe(plant(7, true));

    // The dressed forest is the bare one without the cells on the road (x = 0, the only grid
    // column within the clearance of its 4 m width) or on the low ground (x below -51, where a
    // tree or a point 3 m west of it is under 5), each tree lifted onto the ground.
    std::vector<Planted> expected;
    for (const Planted& t : bare) {
        // The ground rises from 2 m at -56.25 to 10 m at -50 and passes 5 m near x = -53.9. The
        // point 3 m west of a tree is too low once the tree is west of about -50.9, hence the
        // limit of -51.
        if (std::fabs(t.position.x) < 1e-3f || t.position.x < -51.0f) {
            continue;
        }
        expected.push_back({{t.position.x, kHigh, t.position.z}, t.scale});
    }
    // The two bounds make sure that the rules kept some trees and removed others, so the
    // comparison below is not an empty one.
    ASSERT_GT(expected.size(), 20u);
    ASSERT_LT(expected.size(), bare.size());
    ASSERT_EQ(dressed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(dressed[i].position.x, expected[i].position.x, 1e-3f) << i;
        EXPECT_NEAR(dressed[i].position.y, expected[i].position.y, 1e-3f) << i;
        EXPECT_NEAR(dressed[i].position.z, expected[i].position.z, 1e-3f) << i;
        // Equal scales at equal places show that a rejected cell still uses up its random draws.
        // If it did not, each later tree would get another tree's scale.
        EXPECT_FLOAT_EQ(dressed[i].scale, expected[i].scale) << i;
    }
}

TEST_F(ForestDressingTest, MergedSquaresDrawEveryTreeOnceAndTheCopiesNoLonger) {
    const float chunk = 25.0f;
    const std::vector<engine::GameObject*> trees = plant(3, true, chunk);
    ASSERT_FALSE(trees.empty());
    std::set<std::pair<int, int>> squares;
    for (engine::GameObject* t : trees) {
        const Vector3 p = t->transform().position();
        // Rounds down instead of towards zero: x = -3 gives square -1, while a plain cast would
        // give 0 and join the squares on both sides of the axis.
        squares.insert(
            {static_cast<int>(std::floor(p.x / chunk)), static_cast<int>(std::floor(p.z / chunk))});
        // The copies stay in the scene but stop drawing, or each tree would be drawn twice.
        EXPECT_FALSE(t->getComponent<engine::MeshRenderer>()->enabled());
    }
    size_t mergedIndices = 0;
    int merged = 0;
    engine::World::current().visitAll(false, [&](engine::GameObject& go) {
        if (go.name() == "Merged scenery") {
            ++merged;
            EXPECT_TRUE(go.getComponent<engine::MeshRenderer>()->enabled());
            mergedIndices += go.getComponent<engine::MeshFilter>()->mesh->indexCount();
        }
        return true;
    });
    // One merged object is expected for each square that holds a tree, and none for empty squares.
    EXPECT_EQ(merged, static_cast<int>(squares.size()));
    const size_t perTree = trees.front()->getComponent<engine::MeshFilter>()->mesh->indexCount();
    // One tree mesh is 40 triangles of three indices, 120 in all. The merged meshes must add up to
    // 120 times the number of trees, so none is lost or doubled.
    EXPECT_EQ(perTree, 40u * 3u);
    EXPECT_EQ(mergedIndices, perTree * trees.size());
}

}  // namespace

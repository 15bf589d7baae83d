/*
 * Builds the hill world from its scene data into a running engine and checks what comes out: the
 * object tree against the layout, downward rays against the road colliders, and the triangle
 * counts of driving views. The fixture reads the scene, runs its generators, makes the result the
 * active scene and finds the world's root, from which the tests reach the other objects by path.
 * Levels start inactive, so the ray and view tests switch on one level at a time and switch it off
 * again before the next. Expected positions, headings and sizes come from the shipped layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/game_main.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_builder.h"
#include "engine/core/scene_document.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/procedural_textures.h"
#include "engine/render/assets/shader.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/render_types_registry.h"
#include "engine/render/scene/renderer.h"
#include "engine/render/scene/terrain.h"
#include "tests/game/world/world_test_support.h"

namespace game {
namespace {

// The scene data a driving scene carries for the world: its "generate" list and one instance
// of the world prefab, built into the running world.
class HillWorldPrefab : public ::testing::Test {
protected:
    // The order matters: the asset root is set before anything is read, and component types are
    // registered before the scene that uses them is built. A failed ASSERT here returns early, and
    // GoogleTest then skips the test body, so tests may use `root` without checking it.
    void SetUp() override {
        engine::Log::setStderrEnabled(false);
        test::useGameAssets();
        // The world carries the rendering effects' components too (the lake's mirror).
        app::registerTypes();
        engine::Shader::loadLibrary();
        engine::SceneDocument doc;
        doc.name = "HillWorldTest";
        doc.file = SLOPESTER_WORLD_SCENE;
        std::string error;
        const auto text = engine::Assets::readText(doc.file, &error);
        ASSERT_TRUE(text) << error;
        doc.root = engine::parseJsonText(*text, doc.file.string());
        engine::loadPrefabDocuments("world/HillWorld", doc.prefabs);
        // Generators work on the document, so they run before buildScene turns it into objects.
        // The float callback is ignored here.
        engine::runGenerators(doc, [](float) {});
        eng.world().replaceActiveScene(engine::buildScene(doc));
        root = engine::GameObject::find("/HillWorld");
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override { engine::Log::setStderrEnabled(true); }

    // Takes a path relative to the root, such as "SpawnPoints/Spawn3", and gives nullptr when
    // nothing is found there.
    engine::GameObject* child(std::string_view path) const {
        engine::Transform* t = root->transform().find(path);
        return t != nullptr ? &t->gameObject() : nullptr;
    }

    engine::Engine eng;
    // Borrowed from the active scene, which owns the object; SetUp looks it up afresh for each
    // test.
    engine::GameObject* root = nullptr;
};

TEST_F(HillWorldPrefab, HoldsTerrainLakeLevelsSpawnPointsAndHubWhereTheLayoutSays) {
    const HillWorldLayout& layout = test::shippedLayout();
    const char* const top[] = {"Terrain", "Lake", "Levels", "SpawnPoints", "StartHub", "Edge"};
    // An ASSERT, because the loop below indexes the children by position and needs exactly this
    // many.
    ASSERT_EQ(root->transform().childCount(), std::size(top));
    for (size_t i = 0; i < std::size(top); ++i) {
        EXPECT_EQ(root->transform().child(i)->gameObject().name(), top[i]);
    }
    engine::GameObject* terrain = child("Terrain");
    EXPECT_EQ(terrain->layer(), 9);
    auto* renderer = terrain->getComponent<engine::Terrain>();
    auto* collider = terrain->getComponent<engine::TerrainCollider>();
    ASSERT_TRUE(renderer && collider && renderer->terrainData);
    // Both components must hold the very same data object, so that the ground that is drawn is the
    // ground that is hit.
    EXPECT_EQ(renderer->terrainData, collider->terrainData);
    EXPECT_EQ(renderer->terrainData->heightmapResolution(), 513);
    EXPECT_FLOAT_EQ(child("Lake")->transform().position().y, layout.waterLevel);

    engine::Transform& levels = child("Levels")->transform();
    ASSERT_EQ(levels.childCount(), layout.roads.size());
    for (const HillRoad& road : layout.roads) {
        // Levels count from 1 and children from 0, so level 3 is child 2. The name check below
        // catches children that are out of order.
        engine::GameObject& level = levels.child(static_cast<size_t>(road.level - 1))->gameObject();
        const std::string name = "Level" + std::to_string(road.level);
        ASSERT_EQ(level.name(), name);
        EXPECT_FALSE(level.activeSelf()) << name;
        engine::GameObject* roadObject = &level.transform().find("Road")->gameObject();
        const auto& mesh = roadObject->getComponent<engine::MeshFilter>()->mesh;
        ASSERT_TRUE(mesh) << name;
        EXPECT_EQ(mesh->name, "road " + std::to_string(road.level));
        // The collider shares the mesh that is drawn, compared by pointer rather than by content.
        EXPECT_EQ(roadObject->getComponent<engine::MeshCollider>()->sharedMesh, mesh);
        // One material for each of the two submeshes that a road mesh has.
        EXPECT_EQ(roadObject->getComponent<engine::MeshRenderer>()->sharedMaterials.size(), 2u);

        engine::Transform* goal = level.transform().find("Goal");
        ASSERT_NE(goal, nullptr) << name;
        EXPECT_EQ(goal->gameObject().tag(), "park");
        auto* trigger = goal->gameObject().getComponent<engine::BoxCollider>();
        ASSERT_TRUE(trigger && trigger->isTrigger) << name;
        EXPECT_GT(trigger->size.x, road.width) << "spans the road";
        EXPECT_LT(glm::length(goal->position() - road.goal.position), 1e-2f) << name;
        // Headings are compared around the circle: 359.95 and 0.02 degrees are 0.07 apart, not
        // 359.93.
        EXPECT_LT(test::headingGap(goal->eulerAngles().y, road.goal.heading), 0.1f) << name;
        engine::Transform* banner = goal->find("Arch/Banner");
        ASSERT_NE(banner, nullptr) << name;
        const auto& looks =
            banner->gameObject().getComponent<engine::MeshRenderer>()->sharedMaterials;
        ASSERT_FALSE(looks.empty());
        EXPECT_TRUE(looks[0]->isKeywordEnabled("EMISSION_ON")) << name;

        if (road.spawn) {
            // A missing spawn point becomes a null pointer here, so that the ASSERT below reports
            // the level instead of the test crashing on a dereference.
            engine::Transform* spawn =
                child("SpawnPoints/Spawn" + std::to_string(road.level)) != nullptr
                    ? &child("SpawnPoints/Spawn" + std::to_string(road.level))->transform()
                    : nullptr;
            ASSERT_NE(spawn, nullptr) << name;
            EXPECT_LT(glm::length(spawn->position() - road.spawn->position), 1e-2f) << name;
            EXPECT_LT(test::headingGap(spawn->eulerAngles().y, road.spawn->heading), 0.1f);
        }
    }
    EXPECT_EQ(child("SpawnPoints")->transform().childCount(), 10u);
    engine::Transform& hub = child("StartHub")->transform();
    EXPECT_LT(glm::length(hub.position() - layout.hub.position), 1e-2f);
    EXPECT_LT(test::headingGap(hub.eulerAngles().y, layout.hub.heading), 0.1f);

    // Invisible walls close every side of the terrain, from under its base to over its peaks.
    engine::Transform& edge = child("Edge")->transform();
    ASSERT_EQ(edge.childCount(), 4u);
    int sides = 0;  // a bit per side the walls touch: west, east, south, north
    for (size_t i = 0; i < edge.childCount(); ++i) {
        engine::GameObject& wall = edge.child(i)->gameObject();
        SCOPED_TRACE(wall.name());
        EXPECT_EQ(wall.getComponent<engine::Renderer>(), nullptr);
        auto* box = wall.getComponent<engine::BoxCollider>();
        ASSERT_TRUE(box && !box->isTrigger);
        // Adds up position, centre and half size directly, so it describes walls that are neither
        // rotated nor scaled.
        const engine::Vector3 lo = wall.transform().position() + box->center - box->size * 0.5f;
        const engine::Vector3 hi = lo + box->size;
        EXPECT_LT(lo.y, 0.0f);
        EXPECT_GT(hi.y, layout.size.y + 100.0f);
        const bool spansZ = lo.z <= 0.0f && hi.z >= layout.size.z;
        const bool spansX = lo.x <= 0.0f && hi.x >= layout.size.x;
        // A wall counts for a side only if it spans that side's full length and its inner face
        // lies exactly on the border, hence the exact float comparisons. The west wall ends at x =
        // 0 and gives 1, the east wall starts at size.x and gives 2. Four walls on four sides give
        // 1 + 2 + 4 + 8 = 15, while two walls on one side would leave a bit unset.
        sides |= (spansZ && hi.x == 0.0f ? 1 : 0) | (spansZ && lo.x == layout.size.x ? 2 : 0) |
                 (spansX && hi.z == 0.0f ? 4 : 0) | (spansX && lo.z == layout.size.z ? 8 : 0);
    }
    EXPECT_EQ(sides, 15);
}

// Wheels cast down from just above each road meet the road's own collider at its surface, not
// the ground beneath it, from kerb to kerb.
TEST_F(HillWorldPrefab, WheelRaysMeetTheRoadSurfaceAboveTheGround) {
    engine::PhysicsWorld physics;
    for (const HillRoad& road : test::shippedLayout().roads) {
        engine::GameObject& level =
            child("Levels")->transform().child(static_cast<size_t>(road.level - 1))->gameObject();
        // With the other levels inactive, a ray can't land on a road that passes close by. The
        // physics is synced after the switch, so that this road's collider is in place before the
        // rays are cast.
        level.setActive(true);
        physics.syncScene();
        const std::vector<RoadStation> st = test::stationsOf(road);
        // Leaves out two stations at each end, where the ribbon may ease down onto the ground, and
        // tries every seventh in between. Writing `i + 2 < size` instead of subtracting from the
        // size keeps the unsigned arithmetic from wrapping on a very short road.
        for (size_t i = 2; i + 2 < st.size(); i += 7) {
            for (const float across : {-0.48f, 0.0f, 0.48f}) {
                // Between cross-sections, off the mesh's edges.
                const engine::Vector3 mid = (st[i].position + st[i + 1].position) * 0.5f;
                // On a road 10 m wide the rays fall at -4.67, 0.13 and 4.93 m from the centre. The
                // 0.13 m moves the middle ray off the centreline, and the right-hand ray stays on
                // the asphalt as long as the road is wider than 6.5 m.
                const engine::Vector3 p = mid + st[i].right * (across * road.width + 0.13f);
                engine::RaycastHit hit;
                // The ray starts 1 m above the surface and reaches 2 m below it, far enough to hit
                // the ground if the road's collider were missing. The name check below tells the
                // two apart.
                ASSERT_TRUE(engine::Physics::raycast(p + engine::Vector3(0, 1.0f, 0), {0, -1, 0},
                                                     3.0f, engine::LayerMask::kEverything, &hit));
                ASSERT_EQ(hit.collider->gameObject().name(), "Road")
                    << "level " << road.level << " at " << st[i].distance << " m";
                ASSERT_NEAR(hit.point.y, p.y, 0.05f) << "level " << road.level;
            }
        }
        level.setActive(false);
    }
}

// Driving views at 1280 x 720 (a chase camera a few metres behind and above the road, looking
// along it) of every level stay within the terrain's triangle budget.
TEST_F(HillWorldPrefab, DrivingViewsStayWithinTheTriangleBudget) {
    auto device = engine::makeNullDevice();
    engine::RenderDevice::setCurrent(device.get());
    engine::Screen::setSize(1280, 720);
    {
        // The inner scope ends the render system while the device is still current. The engine is
        // given only its address, so it has to be removed from the engine before the scope closes.
        engine::RenderSystem render;
        eng.addSystem(&render);
        engine::GameObject* eye = engine::GameObject::create("Eye");
        eye->setTag("MainCamera");
        auto* camera = eye->addComponent<engine::Camera>();
        camera->nearClipPlane = 0.3f;
        camera->farClipPlane = 4000.0f;
        int worst = 0;
        std::string where;
        for (const HillRoad& road : test::shippedLayout().roads) {
            engine::GameObject& level =
                child("Levels")->transform().child(road.level - 1)->gameObject();
            level.setActive(true);
            const std::vector<RoadStation> st = test::stationsOf(road);
            for (const float at : {0.0f, 0.3f, 0.6f, 0.9f}) {
                // Picks a station by its fraction of the road: with 501 stations, 0.3 gives index
                // 150. The fractions stop at 0.9, short of the road's end.
                const RoadStation& s =
                    st[static_cast<size_t>(at * static_cast<float>(st.size() - 1))];
                eye->transform().setPosition(s.position - s.forward * 6.0f +
                                             engine::Vector3(0, 2.5f, 0));
                eye->transform().setEulerAngles({8.0f, headingOf(s.forward), 0.0f});
                eng.frame(1.0 / 60.0);
                // The count belongs to the frame just run, so each view needs its own frame before
                // it is read.
                const int triangles = engine::RenderStats::lastFrame().triangles;
                // Keeps the place along with the highest count, so that a failed budget check
                // names the view to look at.
                if (triangles > worst) {
                    worst = triangles;
                    where = "level " + std::to_string(road.level) + " at " +
                            std::to_string(static_cast<int>(s.distance)) + " m";
                }
            }
            level.setActive(false);
        }
        RecordProperty("worst_triangles", std::to_string(worst) + " (" + where + ")");
        EXPECT_LE(worst, 100000) << where;
        // An empty picture would pass the upper limit, so a lower one is needed as well.
        EXPECT_GT(worst, 5000) << "the terrain was drawn";
        eng.removeSystem(&render);
    }
    // Cleared before `device` is destroyed at the end of the test, so that the global pointer
    // doesn't outlive it.
    engine::RenderDevice::setCurrent(nullptr);
}

}  // namespace
}  // namespace game

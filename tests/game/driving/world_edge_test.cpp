// The world's edge in the shipped driving scene: walls keep a vehicle on the terrain, and a fall
// is reported as what it was.
#include <cmath>

#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/driving/game_play.h"
#include "game/world/hill_world_map.h"
#include "game/world/road_curve.h"

namespace {

engine::GameObject* shownCar() {
    return game::GamePlay::instance ? game::GamePlay::instance->shownCar() : nullptr;
}

size_t fallsLogged() {
    return engine::Log::count("Vehicle fell");
}

class WorldEdge : public DrivingScene {
protected:
    // Level 1 being driven, with the world's plan to hand.
    const game::HillWorldLayout& drive() {
        EXPECT_TRUE(startLevel(1, 1));
        game::GamePlay::instance->okObjective();
        const game::HillWorldMap* map = game::HillWorldMap::inScene();
        EXPECT_NE(map, nullptr);
        EXPECT_NE(map->plan(), nullptr);
        return *map->plan();
    }

    // Puts the car `lift` metres over the ground at (x, z), heading along `along` at `speed`.
    static void launch(float x, float z, float lift, engine::Vector3 along, float speed) {
        engine::RaycastHit hit;
        const uint32_t ground = 1u << engine::LayerMask::nameToLayer("Terrain");
        ASSERT_TRUE(
            engine::Physics::raycast({x, 3000.0f, z}, {0.0f, -1.0f, 0.0f}, 4000.0f, ground, &hit));
        auto* body = shownCar()->getComponent<engine::Rigidbody>();
        body->setPositionAndRotation(hit.point + engine::Vector3(0.0f, lift, 0.0f),
                                     engine::quatFromEuler({0.0f, game::headingOf(along), 0.0f}));
        body->setVelocity(along * speed);
    }
};

TEST_F(WorldEdge, AVehicleFlungAtAnyEdgeStaysOnTheTerrain) {
    struct Case {
        const char* side;
        engine::Vector3 start;  // fractions of the terrain's x and z
        engine::Vector3 along;
    };
    const Case cases[] = {
        {"west", {0.004f, 0.0f, 0.5f}, {-1.0f, 0.0f, 0.0f}},
        {"east", {0.996f, 0.0f, 0.55f}, {1.0f, 0.0f, 0.0f}},
        {"south", {0.5f, 0.0f, 0.004f}, {0.0f, 0.0f, -1.0f}},
        {"north", {0.45f, 0.0f, 0.996f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        engine::Log::clearCapture();
        const game::HillWorldLayout& plan = drive();
        // Airborne and fast, as off a ramp: it must not clear the wall.
        launch(c.start.x * plan.size.x, c.start.z * plan.size.z, 6.0f, c.along, 45.0f);
        frames(4 * 60);
        const engine::Vector3 p = shownCar()->transform().position();
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, plan.size.x);
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LE(p.z, plan.size.z);
        EXPECT_EQ(fallsLogged(), 0u);
        EXPECT_FALSE(game::GamePlay::instance->GameOver->activeInHierarchy());
    }
}

TEST_F(WorldEdge, AFallIsCalledTheWaterOnlyInsideTheLake) {
    struct Case {
        const char* name;
        engine::Vector2 fromLake;  // x, z offset from the lake's centre, in lake radii
        const char* why;
    };
    const Case cases[] = {
        {"in the lake near its shore", {0.0f, -0.9f}, "Vehicle fell into the water"},
        {"under the ground beside the lake", {0.0f, -1.5f}, "Vehicle fell through the ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::clearCapture();
        const game::HillWorldLayout& plan = drive();
        const engine::Vector3 at(plan.lake.center.x + c.fromLake.x * plan.lake.radius,
                                 plan.waterLevel - 3.0f,
                                 plan.lake.center.y + c.fromLake.y * plan.lake.radius);
        shownCar()->getComponent<engine::Rigidbody>()->setPositionAndRotation(
            at, engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        frames(2);
        EXPECT_EQ(engine::Log::count(c.why), 1u);
        EXPECT_EQ(fallsLogged(), 1u);
    }
}

}  // namespace

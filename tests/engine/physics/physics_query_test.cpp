/*
 * Checks ray casts, sphere overlaps and layer rules against shapes whose surfaces can be worked
 * out by hand. The tests place colliders, query the world through Physics and compare the
 * collider, point, normal and distance with those figures. Where bodies have to fall or settle,
 * frames are stepped first. Objects placed in a test stay for the rest of it, so positions are
 * chosen to keep one check out of the way of another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/terrain_data.h"
#include "physics_test_support.h"

namespace engine::physics_test {
namespace {

using PhysicsQueryTest = PhysicsTest;

// Compares by distance, so one tolerance covers the error of all three axes together. It serves
// for points and normals alike.
bool near(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    return glm::length(a - b) <= tolerance;
}

TEST_F(PhysicsQueryTest, RaycastHitsTheNearestColliderOnAWantedLayer) {
    BoxCollider* nearBox = box("Near", {0, 0, 5}, {2, 2, 1});
    BoxCollider* farBox = box("Far", {0, 0, 10}, {2, 2, 1});
    farBox->gameObject().setLayer(9);
    BoxCollider* gate = box("Gate", {0, 0, 2}, {2, 2, 1});
    // The trigger is the closest thing on the forward ray. It must be passed over by default and
    // found once triggers are asked for at the end.
    gate->isTrigger = true;
    BoxCollider* side = box("Side", {0, 5, 0}, {2, 1, 2});

    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        float maxDistance;
        uint32_t mask;
        Collider* expected;
        Vector3 point;
        Vector3 normal;
    };
    // Boxes are centred on their position, so Near, 1 deep at z 5, has its face at 4.5, and a ray
    // of 4.4 falls just short of it. The first direction has length 3 to show that the length has
    // no effect on the hit distance.
    const Case cases[] = {
        {"nearest first, triggers skipped",
         {0, 0, 0},
         {0, 0, 3},
         100,
         LayerMask::kEverything,
         nearBox,
         {0, 0, 4.5f},
         {0, 0, -1}},
        {"masked layer passed over",
         {0, 0, 0},
         {0, 0, 1},
         100,
         LayerMask::maskOf(9),
         farBox,
         {0, 0, 9.5f},
         {0, 0, -1}},
        {"from behind",
         {0, 0, 20},
         {0, 0, -1},
         100,
         LayerMask::kEverything,
         farBox,
         {0, 0, 10.5f},
         {0, 0, 1}},
        {"upwards onto a bottom face",
         {0.5f, 0, 0},
         {0, 1, 0},
         100,
         LayerMask::kEverything,
         side,
         {0.5f, 4.5f, 0},
         {0, -1, 0}},
        {"too short", {0, 0, 0}, {0, 0, 1}, 4.4f, LayerMask::kEverything, nullptr, {}, {}},
        {"nothing that way", {0, 0, 0}, {1, 0, 0}, 100, LayerMask::kEverything, nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool got = Physics::raycast(c.origin, c.direction, c.maxDistance, c.mask, &hit);
        // Stops the test on a mismatch, because the checks below would otherwise read a hit that
        // was never filled in.
        ASSERT_EQ(got, c.expected != nullptr);
        if (!got) {
            continue;
        }
        EXPECT_EQ(hit.collider, c.expected);
        EXPECT_TRUE(near(hit.point, c.point));
        EXPECT_TRUE(near(hit.normal, c.normal));
        EXPECT_NEAR(hit.distance, glm::length(c.point - c.origin), 1e-3f);
    }
    RaycastHit hit;
    // The last argument lets triggers count, so the same forward ray now ends at the gate instead
    // of Near.
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::kEverything, &hit, true));
    EXPECT_EQ(hit.collider, gate);
}

TEST_F(PhysicsQueryTest, EachShapeKindMeetsADownwardRayAtItsScaledTop) {
    // A flat square at height 0, made of two triangles that share the diagonal from corner 0 to
    // corner 2. Their winding makes both face upwards, towards the ray.
    auto plane = std::make_shared<Mesh>("quad");
    plane->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    plane->setTriangles({0, 2, 1, 0, 3, 2}, 0);
    struct Case {
        const char* name;
        std::function<Collider*(GameObject&)> add;
        Vector3 scale;
        float top;
    };
    // The box scales its centre too: (0.25 + 0.5) * 2 = 1.5. The sphere's radius grows with the
    // largest axis, 2, while its centre only follows y, so 1 + 0.5 * 2 = 2. A capsule's height
    // includes its caps, so 3 reaches up 1.5; lying along x, just its radius of 0.25 points up.
    const Case cases[] = {
        {"box, scaled",
         [](GameObject& g) {
             auto* c = g.addComponent<BoxCollider>();
             c->size = {2, 1, 2};
             c->center = {0, 0.25f, 0};
             return c;
         },
         {1, 2, 1},
         1.5f},
        {"sphere, largest scale axis",
         [](GameObject& g) {
             auto* c = g.addComponent<SphereCollider>();
             c->center = {0, 1, 0};
             return c;
         },
         {2, 1, 1},
         2.0f},
        {"capsule along y",
         [](GameObject& g) {
             auto* c = g.addComponent<CapsuleCollider>();
             c->height = 3;
             return c;
         },
         {1, 1, 1},
         1.5f},
        {"capsule along x",
         [](GameObject& g) {
             auto* c = g.addComponent<CapsuleCollider>();
             c->height = 3;
             c->direction = 0;
             c->radius = 0.25f;
             return c;
         },
         {1, 1, 1},
         0.25f},
        {"mesh, scaled",
         [&plane](GameObject& g) {
             auto* c = g.addComponent<MeshCollider>();
             c->sharedMesh = plane;
             return c;
         },
         {3, 3, 3},
         0.0f},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each shape gets its own spot 10 units further on, since the earlier ones are not
        // removed.
        x += 10.0f;
        GameObject* go = GameObject::create(c.name);
        go->transform().setPosition({x, 0, 0});
        go->transform().setLocalScale(c.scale);
        Collider* collider = c.add(*go);
        RaycastHit hit;
        // The small z offset keeps the ray off the centre of the square, where its two triangles
        // meet.
        ASSERT_TRUE(
            Physics::raycast({x, 10, 0.001f}, {0, -1, 0}, 20, LayerMask::kEverything, &hit));
        EXPECT_EQ(hit.collider, collider);
        EXPECT_NEAR(hit.point.y, c.top, 2e-3f);
        EXPECT_TRUE(near(hit.normal, {0, 1, 0}, 0.05f));
    }
}

TEST_F(PhysicsQueryTest, RaysFindTheChildColliderOfACompoundBody) {
    GameObject* car = GameObject::create("Car");
    car->transform().setPosition({0, 10, 0});
    Rigidbody* rb = car->addComponent<Rigidbody>();
    // Without gravity the car stays at height 10 while the frame below is stepped, so the expected
    // heights hold.
    rb->useGravity = false;
    auto* hull = car->addComponent<BoxCollider>();
    hull->size = {2, 1, 4};
    GameObject* roof = GameObject::create("Roof", &car->transform());
    roof->transform().setLocalPosition({5, 0, 0});
    auto* dome = roof->addComponent<SphereCollider>();
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 1, 0}, 20, LayerMask::kEverything, &hit));
    // The hull is 1 high around y 10, so its underside is at 9.5. The hit names the collider that
    // was struck and, apart from it, the body that owns it.
    EXPECT_EQ(hit.collider, hull);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.point.y, 9.5f, 1e-3f);
    // The roof sits 5 to the side of the car, clear of the hull, so this ray can meet only the
    // dome. It must report the child's own collider and not the hull on the parent.
    ASSERT_TRUE(Physics::raycast({5, 0, 0}, {0, 1, 0}, 20, LayerMask::kEverything, &hit));
    EXPECT_EQ(hit.collider, dome);
    EXPECT_NEAR(hit.point.y, 9.5f, 1e-3f);
}

TEST_F(PhysicsQueryTest, RayDownOntoTheHeightfieldHitsAtTheInterpolatedHeight) {
    auto data = std::make_shared<TerrainData>();
    // 65 samples along a side make 64 cells, so a cell measures 128 / 64 = 2 in x and 96 / 64 =
    // 1.5 in z.
    data->setHeightmapResolution(65);
    data->setSize({128, 40, 96});
    // Heights that are a sum of an x part and a z part, so every triangulation of a cell agrees
    // with bilinear interpolation.
    std::vector<float> heights(65 * 65);
    for (int y = 0; y < 65; ++y) {
        for (int x = 0; x < 65; ++x) {
            // Samples are laid out row by row, with x running fastest.
            heights[static_cast<size_t>(y * 65 + x)] =
                0.3f + 0.2f * std::sin(0.21f * x) + 0.15f * std::cos(0.17f * y);
        }
    }
    data->setHeights(0, 0, 65, 65, heights.data());
    auto* tc = GameObject::create("Terrain")->addComponent<TerrainCollider>();
    tc->terrainData = data;
    // The terrain extends from its position towards positive x and z. An offset on all three axes
    // would expose a query that took the position for the centre or left it out.
    const Vector3 corner{-40, 3, 12};
    tc->transform().setPosition(corner);
    const Vector2 points[] = {{0.5f, 0.5f}, {0.013f, 0.97f}, {0.33f, 0.71f}, {0.9f, 0.05f}};
    for (const Vector2& uv : points) {
        SCOPED_TRACE(uv.x);
        // Starts 100 above the terrain's base, clear of its full height of 40, and the 200 long
        // ray reaches well below it.
        const Vector3 above = corner + Vector3(uv.x * 128, 100, uv.y * 96);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(above, {0, -1, 0}, 200, LayerMask::kEverything, &hit));
        EXPECT_EQ(hit.collider, tc);
        // The interpolated height is relative to the terrain, so its own height of 3 has to be
        // added.
        EXPECT_NEAR(hit.point.y, corner.y + data->getInterpolatedHeight(uv.x, uv.y), 2e-3f);
        EXPECT_GT(hit.normal.y, 0.5f);
    }
    // New heights rebuild the surface.
    std::vector<float> flat(65 * 65, 0.5f);
    // The data is changed in place and the collider is not told, so it has to notice by itself.
    // Half of the full height of 40 gives 20 above the base.
    data->setHeights(0, 0, 65, 65, flat.data());
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(corner + Vector3(64, 100, 48), {0, -1, 0}, 200,
                                 LayerMask::kEverything, &hit));
    EXPECT_NEAR(hit.point.y, corner.y + 20.0f, 1e-3f);
}

TEST_F(PhysicsQueryTest, LayersThatIgnoreEachOtherPassThrough) {
    // The rule concerns this one pair of layers. Ghost on layer 8 should fall through the ground,
    // while Solid on layer 9 shows that other layers still collide.
    Physics::ignoreLayerCollision(8, 0);
    box("Ground", {0, 0, 0}, {20, 1, 20});
    Rigidbody* ghost = ball("Ghost", {-3, 2, 0});
    ghost->gameObject().setLayer(8);
    Rigidbody* solid = ball("Solid", {3, 2, 0});
    solid->gameObject().setLayer(9);
    frames(90);
    EXPECT_LT(ghost->transform().position().y, -2.0f);
    // The ground's top is at 0.5 and the ball's centre rests one radius above it, at 1.
    EXPECT_NEAR(solid->transform().position().y, 1.0f, 0.02f);

    // Lifting the rule catches the next ball; a ball moved onto an ignored layer drops through.
    Physics::ignoreLayerCollision(8, 0, false);
    Rigidbody* caught = ball("Caught", {-6, 2, 0});
    caught->gameObject().setLayer(8);
    frames(90);
    EXPECT_NEAR(caught->transform().position().y, 1.0f, 0.02f);
    // Solid is already lying on the ground, so the new rule has to undo a contact that exists and
    // not just prevent later ones.
    Physics::ignoreLayerCollision(9, 0);
    frames(60);
    EXPECT_LT(solid->transform().position().y, 0.0f);
}

TEST_F(PhysicsQueryTest, OverlapSphereListsTouchingCollidersOnWantedLayers) {
    BoxCollider* a = box("A", {0, 0, 0}, {1, 1, 1});
    BoxCollider* b = box("B", {1.9f, 0, 0}, {1, 1, 1});
    b->gameObject().setLayer(5);
    box("Far", {10, 0, 0}, {1, 1, 1});
    // The sphere reaches from x 0.4 to 1.6. A ends at 0.5 and B begins at 1.4, so both are touched
    // although neither centre lies inside.
    std::vector<Collider*> all = Physics::overlapSphere({1, 0, 0}, 0.6f);
    // The order of the results is not part of what is checked, so both lists are sorted by address
    // before they are compared.
    std::sort(all.begin(), all.end());
    std::vector<Collider*> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(Physics::overlapSphere({1, 0, 0}, 0.6f, LayerMask::maskOf(5)),
              std::vector<Collider*>{b});
    // This sphere covers x 4 to 6, in the gap between the end of B at 2.4 and the start of Far at
    // 9.5.
    EXPECT_TRUE(Physics::overlapSphere({5, 0, 0}, 1.0f).empty());
}

}  // namespace
}  // namespace engine::physics_test

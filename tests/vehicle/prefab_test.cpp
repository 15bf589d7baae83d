/*
 * Checks the structure that other code relies on in the vehicle and camera prefabs: object names,
 * child order, components, layers and camera depths. The vehicle test loads every driving prefab
 * into one scene and walks a table of expected values, while the other test covers the camera rig.
 * No frames are run, so what is seen is the prefab as built, not the result of driving.
 */
#include <string>

#include "engine/physics/primitive_colliders.h"
#include "engine/render/scene/camera.h"
#include "vehicle/finish_orbit.h"
#include "vehicle/smooth_follow.h"
#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

// One expected row: the prefab's file name, the tuning key its controller must carry, and its
// wheel count. A new driving prefab is only covered once it has a row in the table.
struct DrivingPrefab {
    const char* name;
    const char* tuning;
    size_t wheels;
};

// Garage order.
const DrivingPrefab kPrefabs[] = {
    {"Buggy", "buggy", 4},          {"Jeep", "jeep", 4},
    {"Pickup", "pickup", 4},        {"RallyCar", "rally", 4},
    {"MonsterTruck", "monster", 4}, {"Van", "van", 4},
    {"HeavyTruck", "truck", 6},
};

class Prefabs : public VehicleTest {};

TEST_F(Prefabs, DrivingPrefabsCarryWhatTheGameFindsOnThem) {
    json objects = json::array({{{"prefab", "vehicle/VehicleCam"}}});
    for (const DrivingPrefab& p : kPrefabs) {
        // All of them stand at the origin, inactive. Each is renamed after its prefab, since
        // vehicleAt would call every one "Car" and the lookups by path below would not tell them
        // apart.
        json v = vehicleAt(p.name, {0, 0, 0});
        v["name"] = p.name;
        v["active"] = false;
        objects.push_back(v);
    }
    loadObjects(objects);
    // Read once, as each vehicle's hood camera is compared with it.
    const float driveDepth =
        object("/VehicleCam/FollowRig/DriveCamera")->getComponent<engine::Camera>()->depth;
    for (const DrivingPrefab& p : kPrefabs) {
        SCOPED_TRACE(p.name);
        engine::GameObject* root = object(std::string("/") + p.name);
        ASSERT_NE(root, nullptr);
        // Layer 10 is not in vehicle::kGroundLayers, which holds 9 and 11, so a ray cast with that
        // mask does not take the vehicle for ground.
        EXPECT_EQ(root->layer(), 10);
        EXPECT_NE(root->getComponent<engine::Rigidbody>(), nullptr);
        // The body's collider sits on the root, where the goal trigger reports its contacts.
        EXPECT_NE(root->getComponent<engine::BoxCollider>(), nullptr);
        auto* c = root->getComponent<vehicle::VehicleController>();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->tuning, p.tuning);
        ASSERT_EQ(c->wheels.size(), p.wheels);
        for (const auto& w : c->wheels) {
            // An unbound wheel reference has to stop the test before it is dereferenced on the
            // next line.
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->transform().isChildOf(&root->transform()));
        }
        const engine::Transform& t = root->transform();
        // The children are fetched by index, so their order in the prefab matters, not just their
        // names.
        EXPECT_EQ(t.child(0)->gameObject().name(), "Body");
        EXPECT_EQ(t.child(1)->gameObject().name(), "Views");
        const engine::Transform& views = *t.child(1);
        // vehicleFocus takes child 0 of "Views" as the point to look at. It is a bare mount, and
        // the camera belongs to child 1.
        EXPECT_EQ(views.child(0)->gameObject().getComponent<engine::Camera>(), nullptr);
        engine::GameObject& hood = views.child(1)->gameObject();
        EXPECT_EQ(hood.name(), "HoodView");
        EXPECT_FALSE(hood.activeSelf());
        ASSERT_NE(hood.getComponent<engine::Camera>(), nullptr);
        EXPECT_GT(hood.getComponent<engine::Camera>()->depth, driveDepth);
        // The key must also lead to a tuning that loads, not merely match the table.
        EXPECT_TRUE(vehicle::loadVehicleTuning(p.tuning).tuning) << p.tuning;
    }
}

TEST_F(Prefabs, CameraRigHasTheDriveCameraAndAHiddenFinishView) {
    loadObjects(json::array({{{"prefab", "vehicle/VehicleCam"}}}));
    // The rig's children are taken by index too: the follow rig first, the finish view second.
    engine::Transform& rig = object("/VehicleCam")->transform();
    engine::GameObject& follow = rig.child(0)->gameObject();
    EXPECT_EQ(follow.name(), "FollowRig");
    engine::GameObject& drive = follow.transform().child(0)->gameObject();
    EXPECT_EQ(drive.name(), "DriveCamera");
    EXPECT_EQ(drive.tag(), "MainCamera");
    auto* cam = drive.getComponent<engine::Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.3f);
    EXPECT_GE(cam->farClipPlane, 1000.0f);
    EXPECT_NE(drive.getComponent<vehicle::SmoothFollow>(), nullptr);
    engine::GameObject& finish = rig.child(1)->gameObject();
    EXPECT_EQ(finish.name(), "FinishView");
    EXPECT_FALSE(finish.activeSelf());
    EXPECT_NE(finish.getComponent<vehicle::FinishOrbit>(), nullptr);
    ASSERT_NE(finish.getComponent<engine::Camera>(), nullptr);
    // The finish view's depth has to be above the drive camera's, as the hood view's is.
    EXPECT_GT(finish.getComponent<engine::Camera>()->depth, cam->depth);
}

}  // namespace
}  // namespace vehicle_test

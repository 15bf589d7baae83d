/*
 * Checks where the vehicle's cameras stand and what they look at, using the real prefabs in a
 * running engine. Cases build their ground and vehicle, hand them to load(), which adds the camera
 * prefab, then run frames and read the camera's transform. Poses are judged mostly in the car's
 * own space or against vehicleFocus, so those checks do not depend on where the car has driven. A
 * pose is measured only after frames have run since the load or the last change.
 */
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/scene/camera.h"
#include "vehicle/camera_ground.h"
#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using engine::KeyCode;

// Together with kTerrainLayer (9) this covers the two bits set in vehicle::kGroundLayers, the mask
// that groundBelow casts with.
constexpr int kPropsLayer = 11;

json block(const std::string& name, int layer, const Vector3& centre, const Vector3& size) {
    return {{"name", name},
            {"layer", layer},
            {"transform", {{"position", {centre.x, centre.y, centre.z}}}},
            {"components", json::array({{{"type", "BoxCollider"},
                                         {"fields", {{"size", {size.x, size.y, size.z}}}}}})}};
}

// The camera rig beside a vehicle on whatever ground a case builds.
class CameraRig : public VehicleTest {
protected:
    // Takes the array by value so that the rig can be appended without touching the caller's copy.
    void load(json objects) {
        objects.push_back({{"prefab", "vehicle/VehicleCam"}});
        loadObjects(objects);
    }
    static engine::Transform& driveCamera() {
        return object("/VehicleCam/FollowRig/DriveCamera")->transform();
    }
    static Vector3 focus() { return vehicle::vehicleFocus(*object("/Car"), 1.0f); }
    // How straight the camera looks at the vehicle: 1 dead on.
    static float aim(const engine::Transform& cam) {
        // The result is the cosine of the angle off target: above 0.999 is within about 2.6
        // degrees, above 0.99 within about 8.
        return glm::dot(cam.forward(), glm::normalize(focus() - cam.position()));
    }
    static float groundBelow(const Vector3& p) {
        engine::RaycastHit hit;
        // The ray starts 50 above the point and is 100 long, so it finds ground up to 50 below it
        // and also ground that lies above it. A miss fails the test but does not stop it.
        EXPECT_TRUE(engine::Physics::raycast(p + Vector3(0, 50, 0), Vector3(0, -1, 0), 100.0f,
                                             vehicle::kGroundLayers, &hit));
        return hit.point.y;
    }
};

TEST_F(CameraRig, DriveCameraFollowsFromBehindAndAboveLookingAtTheCar) {
    load(json::array({flatGround(), vehicleAt("Buggy", {0, 0.05f, 0})}));
    frames(2);
    Vector3 at = inCarSpace(driveCamera().position());
    EXPECT_LT(at.z, -4.0f);
    EXPECT_GT(at.y, 1.5f);
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    EXPECT_GT(aim(driveCamera()), 0.999f);

    // Through a long right-hand turn it trails, then settles behind again.
    driveUpTo(40.0f);
    // driveUpTo releases the accelerator before it returns, so it has to be pressed again to keep
    // driving through the turn.
    press(KeyCode::UpArrow);
    press(KeyCode::RightArrow);
    seconds(2.0f);
    release(KeyCode::RightArrow);
    seconds(3.0f);
    at = inCarSpace(driveCamera().position());
    EXPECT_LT(at.z, -4.0f);
    EXPECT_LT(std::abs(at.x), 1.5f);
    EXPECT_GT(aim(driveCamera()), 0.99f);
    EXPECT_EQ(driveCamera().gameObject().tag(), "MainCamera");
}

TEST_F(CameraRig, DriveCameraStaysOnTheCarsSideOfAWallBehindIt) {
    // Every load replaces the active scene, so the second layer starts with a fresh car, camera
    // and wall.
    for (int layer : {kTerrainLayer, kPropsLayer}) {
        // The wall is 1 thick and centred at z = -4.5, so it fills -5 to -4. On open ground the
        // camera hangs further back than -4, which puts this wall in its way.
        load(json::array({flatGround(), vehicleAt("Buggy", {0, 0.05f, 0}),
                          block("Wall", layer, {0, 5, -4.5f}, {20, 10, 1})}));
        frames(2);
        // The wall's face towards the car is at z = -4 in the car's space.
        EXPECT_GT(inCarSpace(driveCamera().position()).z, -4.0f) << layer;
        EXPECT_GT(aim(driveCamera()), 0.99f) << layer;
    }
}

TEST_F(CameraRig, DriveCameraNeverDipsBelowTheGround) {
    // Parked facing down a steep road, the road behind rises above where the camera would be.
    const float grade = 0.6f;
    const float pitch = std::atan(grade) * engine::kRadToDeg;
    // A grade of 0.6 is a pitch of about 31 degrees. The yaw of 180 turns the car to face down the
    // road, and the positive pitch noses it down to lie along the surface.
    load(json::array(
        {ramp(grade, 60.0f), vehicleAt("Buggy", onRamp(grade, 15.0f, 0.1f), pitch, 180)}));
    seconds(1.0f);
    const Vector3 cam = driveCamera().position();
    // Measured against the road directly under the camera, which is higher than the road under the
    // car.
    EXPECT_GE(cam.y, groundBelow(cam) + 0.59f);
    EXPECT_GT(aim(driveCamera()), 0.99f);
}

TEST_F(CameraRig, FinishViewOrbitsTheCarInUnscaledTime) {
    load(json::array({flatGround(), vehicleAt("Buggy", {0, 0.05f, 0})}));
    frames(2);
    // The view starts hidden, and object() can still find it because it searches inactive objects
    // too.
    engine::GameObject* finish = object("/VehicleCam/FinishView");
    EXPECT_FALSE(finish->activeSelf());
    EXPECT_GT(finish->getComponent<engine::Camera>()->depth,
              driveCamera().gameObject().getComponent<engine::Camera>()->depth);
    finish->setActive(true);
    frames(1);
    auto bearing = [&] {
        const Vector3 d = finish->transform().position() - focus();
        return std::atan2(d.x, d.z) * engine::kRadToDeg;
    };
    const float start = bearing();
    const float reach = glm::length(finish->transform().position() - focus());
    // At scale 0 scaled time stands still, so whatever the camera turns in the next second comes
    // from unscaled time.
    engine::Time::setTimeScale(0.0f);
    seconds(1.0f);
    engine::Time::setTimeScale(1.0f);
    // The remainder folds the difference into -180 to 180, so crossing the seam does no harm: from
    // 170 to -170 is -340, which becomes 20.
    EXPECT_NEAR(std::remainder(bearing() - start, 360.0f), 20.0f, 1.0f);
    EXPECT_NEAR(glm::length(finish->transform().position() - focus()), reach, 0.01f);
    EXPECT_GT(aim(finish->transform()), 0.999f);
}

TEST_F(CameraRig, RigFollowsWhicheverVehicleIsShown) {
    json other = vehicleAt("Jeep", {20, 0.05f, 0});
    // vehicleAt names every instance "Car"; without a new name the two vehicles would share one
    // path.
    other["name"] = "Other";
    other["active"] = false;
    load(json::array({flatGround(), vehicleAt("Buggy", {0, 0.05f, 0}), other}));
    frames(2);
    EXPECT_LT(std::abs(driveCamera().position().x), 0.5f);
    object("/Car")->setActive(false);
    object("/Other")->setActive(true);
    frames(2);
    // The switch has to reach the current vehicle as well as the camera, which then stands near
    // the Jeep's x of 20.
    EXPECT_EQ(vehicle::VehicleController::current(),
              object("/Other")->getComponent<vehicle::VehicleController>());
    EXPECT_NEAR(driveCamera().position().x, 20.0f, 0.5f);
}

}  // namespace
}  // namespace vehicle_test

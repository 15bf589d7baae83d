#include <cmath>
#include <vector>

#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using engine::KeyCode;

// The buggy's wheel models, as the prefab binds them: front left, front right, rear left, rear
// right.
class WheelModels : public VehicleTest {
protected:
    void SetUp() override {
        loadObjects(json::array({flatGround(), vehicleAt("Buggy", {0, 0, 0})}));
        for (const auto& w : car()->wheels) {
            authored.push_back(inCarSpace(w->transform().position()));
        }
        seconds(1.5f);
    }
    engine::Transform& wheel(size_t i) const { return car()->wheels[i]->transform(); }
    Vector3 centre(size_t i) const { return inCarSpace(wheel(i).position()); }
    // The wheel's axle (the cylinder's own y axis) in the vehicle's space.
    Vector3 axle(size_t i) const {
        return glm::conjugate(object("/Car")->transform().rotation()) * wheel(i).up();
    }
    Vector3 spoke(size_t i) const {
        return glm::conjugate(object("/Car")->transform().rotation()) * wheel(i).right();
    }
    // Degrees the wheel is turned about the vehicle's up axis, positive to the right.
    float yaw(size_t i) const {
        const Vector3 rest(-1.0f, 0.0f, 0.0f);
        const Vector3 now = glm::normalize(Vector3(axle(i).x, 0.0f, axle(i).z));
        return std::atan2(glm::cross(rest, now).y, glm::dot(rest, now)) * engine::kRadToDeg;
    }

    std::vector<Vector3> authored;
};

TEST_F(WheelModels, ParkedWheelsStandWhereTheModelDrewThem) {
    ASSERT_EQ(authored.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LT(glm::distance(centre(i), authored[i]), 0.03f) << i;
        EXPECT_NEAR(yaw(i), 0.0f, 0.1f) << i;
    }
}

TEST_F(WheelModels, FrontWheelsTurnWithTheSteeringAndTheRearOnesDoNot) {
    for (KeyCode key : {KeyCode::RightArrow, KeyCode::LeftArrow}) {
        press(key);
        seconds(0.5f);
        const float steer = car()->steerAngle();
        EXPECT_GT(std::abs(steer), 20.0f);
        EXPECT_NEAR(yaw(0), steer, 0.5f);
        EXPECT_NEAR(yaw(1), steer, 0.5f);
        EXPECT_NEAR(yaw(2), 0.0f, 0.1f);
        EXPECT_NEAR(yaw(3), 0.0f, 0.1f);
        release(key);
        seconds(0.5f);
    }
}

TEST_F(WheelModels, WheelsRollForwardAsFastAsTheCarMoves) {
    driveUpTo(25.0f);
    press(KeyCode::UpArrow);
    const Vector3 before = spoke(3);
    const float z0 = position().z;
    frames(1);
    const Vector3 after = spoke(3);
    const float travelled = position().z - z0;
    const float radius = 0.42f * 1.1f;
    const float turned = std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f));
    EXPECT_NEAR(turned, travelled / radius, 0.15f * travelled / radius);
    // Rolling forwards turns the top of the wheel ahead: a positive turn about +x.
    EXPECT_GT(glm::cross(before, after).x, 0.0f);
}

TEST_F(WheelModels, WheelsDropToTheSuspensionsReachInTheAir) {
    std::vector<float> parked;
    for (size_t i = 0; i < 4; ++i) {
        parked.push_back(centre(i).y);
    }
    body()->setPositionAndRotation(position() + Vector3(0.0f, 3.0f, 0.0f),
                                   object("/Car")->transform().rotation());
    frames(3);
    for (size_t i = 0; i < 4; ++i) {
        // Parked, each spring carries its share of the weight; in the air it is at full length.
        EXPECT_LT(centre(i).y, parked[i] - 0.05f) << i;
    }
}

}  // namespace
}  // namespace vehicle_test

// A vehicle's state taken while driving and put back later: the same state and the same inputs
// give the same run, to the bit.
#include <cmath>
#include <cstring>

#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using engine::KeyCode;
using vehicle::VehicleController;

// Shared by the ramp, the start position and the pitch, which must agree for the car to stand flat
// on the road. 0.25 is about 14 degrees.
constexpr float kGrade = 0.25f;

// Where a drive ended, with enough of the wheel and drivetrain to reveal a difference the body
// alone might not show.
struct End {
    Vector3 position{0.0f};
    engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 wheel{0.0f};  // a front wheel model's world position: suspension and steering
    engine::Quaternion wheelTurn{1.0f, 0.0f, 0.0f, 0.0f};  // its roll
    int gear = 0;
    float rpm = 0.0f;

    bool operator==(const End& o) const {
        // Vectors and rotations are compared by their bytes, so a difference in the last bit
        // fails. The gear and rpm use plain equality.
        return std::memcmp(&position, &o.position, sizeof position) == 0 &&
               std::memcmp(&rotation, &o.rotation, sizeof rotation) == 0 &&
               std::memcmp(&wheel, &o.wheel, sizeof wheel) == 0 &&
               std::memcmp(&wheelTurn, &o.wheelTurn, sizeof wheelTurn) == 0 && gear == o.gear &&
               rpm == o.rpm;
    }
};

class VehicleState : public VehicleTest {
protected:
    void SetUp() override {
        loadObjects(
            json::array({ramp(kGrade, 400.0f), vehicleAt("Buggy", onRamp(kGrade, 5.0f, 0.05f),
                                                         -std::atan(kGrade) * engine::kRadToDeg)}));
        // Gives the car a second to drop the 0.05 it starts above the road and settle before a
        // test begins.
        seconds(1.0f);
        ASSERT_TRUE(car()->isDriving());
    }

    // Turns left, brakes and climbs again, still turning, then lets go of everything.
    End drivePattern() {
        // The pattern lasts 70 + 25 + 45 = 140 frames, about 2.3 s. It counts whole frames so that
        // each replay gets its keys on the same ones.
        press(KeyCode::UpArrow);
        press(KeyCode::LeftArrow);
        frames(70);
        release(KeyCode::UpArrow);
        press(KeyCode::DownArrow);
        frames(25);
        release(KeyCode::DownArrow);
        press(KeyCode::UpArrow);
        frames(45);
        release(KeyCode::UpArrow);
        release(KeyCode::LeftArrow);
        // No frame runs after the last releases, so this is the state with the accelerator and
        // left key still held, as the 140th frame left it.
        End e;
        e.position = position();
        e.rotation = object("/Car")->transform().rotation();
        const engine::GameObject* wheel = car()->wheels.at(0).get();
        e.wheel = wheel->transform().position();
        e.wheelTurn = wheel->transform().rotation();
        e.gear = car()->gear();
        e.rpm = car()->rpm();
        return e;
    }
};

TEST_F(VehicleState, PuttingAStateBackReplaysTheSameDriveExactly) {
    // Taken mid-turn the other way, so the eased steering must come back too.
    press(KeyCode::UpArrow);
    // Long enough to shift out of first gear, which the check on the taken gear depends on.
    seconds(2.0f);
    press(KeyCode::RightArrow);
    seconds(0.5f);
    release(KeyCode::RightArrow);
    // Taken before any frame has seen the release, so the steering is still turned to the right.
    const VehicleController::State taken = car()->state();
    EXPECT_GT(taken.steer, 0.0f);
    ASSERT_TRUE(taken.valid);
    EXPECT_TRUE(taken.onItsWheels());
    EXPECT_GT(taken.drivetrain.gear, 1) << "the state should hold a gear the pattern leaves";
    const Vector3 at = position();

    const End original = drivePattern();
    // Guards against an empty pass: a car that never moved would replay perfectly.
    EXPECT_GT(glm::distance(original.position, at), 10.0f);

    // The second pass restores from the end of a replay, which shows that one State can be put
    // back more than once.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(car()->restore(taken));
        const Vector3 back = position();
        // Checked before any frame runs, so the restore itself must put the position back exactly.
        EXPECT_EQ(std::memcmp(&at, &back, sizeof at), 0);
        EXPECT_EQ(car()->gear(), taken.drivetrain.gear);
        const End replay = drivePattern();
        EXPECT_TRUE(replay == original)
            << replay.position.x << " " << replay.position.y << " " << replay.position.z << " vs "
            << original.position.x << " " << original.position.y << " " << original.position.z
            << ", gear " << replay.gear << " vs " << original.gear;
    }
}

TEST_F(VehicleState, AStateThatDoesNotFitChangesNothing) {
    // Stands 35 m further up the road than the Buggy, so the two start well apart.
    json truck = vehicleAt("HeavyTruck", onRamp(kGrade, 40.0f, 0.05f),
                           -std::atan(kGrade) * engine::kRadToDeg);
    truck["name"] = "Truck";
    // Replaces the scene that SetUp loaded, so car() now finds a new Buggy.
    loadObjects(json::array(
        {ramp(kGrade, 400.0f),
         vehicleAt("Buggy", onRamp(kGrade, 5.0f, 0.05f), -std::atan(kGrade) * engine::kRadToDeg),
         truck}));
    seconds(1.0f);
    const VehicleController::State six =
        object("/Truck")->getComponent<VehicleController>()->state();
    ASSERT_TRUE(six.valid);
    // Makes sure the state really is of six wheels; otherwise the second case would not test a
    // mismatch.
    ASSERT_EQ(six.rig.count, 6);

    struct Case {
        const char* name;
        VehicleController::State state;
    };
    // The first case is a default State that no vehicle ever filled in; the second is valid but
    // has two wheels more than the Buggy.
    const Case cases[] = {{"never taken", {}}, {"six wheels onto four", six}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 before = position();
        EXPECT_FALSE(car()->restore(c.state));
        // No frame runs between the two readings, so a refused restore must leave the position
        // exactly equal.
        EXPECT_EQ(position(), before);
    }
}

}  // namespace
}  // namespace vehicle_test

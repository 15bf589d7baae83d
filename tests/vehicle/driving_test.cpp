/*
 * Measures how vehicles drive by holding keys for simulated time and reading back speed, gear,
 * steering and position. Fixtures set the scene: a buggy on flat ground, a vehicle on a ramp, or a
 * car whose controls start hidden. Limits come from the car's active tuning where it defines them
 * and from fixed figures elsewhere. Speeds are in km/h and distances in metres, and loops count
 * frames at 60 to the second. Tests that compare runs load the scene again, so each run starts
 * from rest.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using engine::KeyCode;

// The buggy parked on open flat ground, facing +z.
class Driving : public VehicleTest {
protected:
    void SetUp() override { parkOnFlat("Buggy"); }
    // Also called inside tests to start afresh. A failed ASSERT leaves only this helper: from
    // SetUp that skips the test body, while a test calling it directly carries on.
    void parkOnFlat(const std::string& prefab) {
        loadObjects(json::array({flatGround(), vehicleAt(prefab, {0, 0.05f, 0})}));
        seconds(1.0f);
        ASSERT_TRUE(car()->isDriving());
    }
    const vehicle::VehicleTuning& tuning() const { return *car()->activeTuning(); }
};

TEST_F(Driving, AcceleratorDrivesStraightAheadShiftingUpThroughTheGears) {
    EXPECT_LT(glm::length(velocity()), 0.1f);
    EXPECT_EQ(car()->gear(), 1);
    press(KeyCode::UpArrow);
    std::vector<int> gears;
    for (int i = 0; i < 8 * 60; ++i) {
        frames(1);
        // Stores a gear only when it changes, so 1, 1, 2, 2, 3 becomes 1, 2, 3. Dropping back to 2
        // would add a fourth entry and fail the order check below.
        if (gears.empty() || gears.back() != car()->gear()) {
            gears.push_back(car()->gear());
        }
        EXPECT_GE(car()->rpm(), tuning().engine.idleRpm);
        EXPECT_LE(car()->rpm(), tuning().engine.maxRpm);
    }
    EXPECT_GT(car()->speed(), 90.0f);
    EXPECT_GT(position().z, 100.0f);
    EXPECT_LT(std::abs(position().x), 0.5f);
    // Each gear once, in order: no hunting on the flat.
    ASSERT_GE(gears.size(), 4u);
    for (size_t i = 0; i < gears.size(); ++i) {
        EXPECT_EQ(gears[i], static_cast<int>(i) + 1);
    }
}

TEST_F(Driving, ParksSteadyFarOutOnALargeSlab) {
    // Bullet's own ray test against a box this large wanders by centimetres far from its
    // centre, which shook a car standing there.
    loadObjects(json::array({flatGround(), vehicleAt("Buggy", {250.0f, 0.05f, 1400.0f})}));
    // This scene takes the place of the one SetUp loaded. The settling time comes before the
    // reference position is taken, so the drop onto the ground does not count as drift.
    seconds(1.5f);
    const Vector3 parked = position();
    seconds(1.0f);
    EXPECT_LT(glm::length(position() - parked), 0.005f);
    EXPECT_NEAR(parked.y, 0.0f, 0.02f);
}

TEST_F(Driving, TopSpeedHoldsAtTheTuningsLimit) {
    press(KeyCode::UpArrow);
    seconds(40.0f);
    EXPECT_NEAR(car()->speed(), tuning().topSpeed, 3.0f);
}

TEST_F(Driving, BrakePedalStopsTheCarShortOfReversing) {
    driveUpTo(60.0f);
    const float startZ = position().z;
    press(KeyCode::DownArrow);
    int frame = 0;
    for (; frame < 5 * 60 && car()->speed() > tuning().brakes.reverseEngageSpeed; ++frame) {
        frames(1);
        // Looked at again after the frame, because that frame may have brought the speed down to
        // where reverse is allowed.
        if (car()->speed() > tuning().brakes.reverseEngageSpeed) {
            EXPECT_NE(car()->gear(), -1) << car()->speed();
        }
    }
    // Released as soon as the loop ends, since holding the pedal at a standstill selects reverse,
    // as the next test shows.
    release(KeyCode::DownArrow);
    // From 60 km/h at the buggy's ~1 g of brakes: about 1.7 s and 14 m.
    EXPECT_LT(frame * kFrame, 2.5);
    EXPECT_LT(position().z - startZ, 22.0f);
    seconds(1.0f);
    EXPECT_LT(std::abs(car()->speed()), 1.0f);
}

TEST_F(Driving, HoldingTheBrakeAtAStandstillReversesAndTheAcceleratorComesBack) {
    press(KeyCode::DownArrow);
    seconds(3.0f);
    EXPECT_EQ(car()->gear(), -1);
    EXPECT_LT(car()->speed(), -8.0f);
    EXPECT_LT(position().z, -3.0f);
    seconds(7.0f);
    // Reverse speed is negative, so this is a limit on how fast it backs up: a top of 20 would
    // allow down to -22.
    EXPECT_GT(car()->speed(), -tuning().reverseTopSpeed - 2.0f);
    release(KeyCode::DownArrow);
    // The accelerator first brakes the backward roll, then drives forward again.
    press(KeyCode::UpArrow);
    seconds(4.0f);
    EXPECT_GE(car()->gear(), 1);
    EXPECT_GT(car()->speed(), 10.0f);
}

TEST_F(Driving, SteeringTurnsTheWayThatIsHeld) {
    struct Case {
        KeyCode key;
        float side;
    };
    // Multiplying by `side` lets one check serve both directions: a left turn with heading x of
    // -0.5 gives -0.5 * -1 = 0.5.
    for (const Case c : {Case{KeyCode::RightArrow, 1.0f}, Case{KeyCode::A, -1.0f},
                         Case{KeyCode::D, 1.0f}, Case{KeyCode::LeftArrow, -1.0f}}) {
        // A fresh start for each key, so heading and position are measured from +z and the origin
        // and not from the previous turn.
        parkOnFlat("Buggy");
        driveUpTo(30.0f);
        press(KeyCode::UpArrow);
        press(c.key);
        seconds(1.5f);
        release(c.key);
        release(KeyCode::UpArrow);
        frames(1);
        EXPECT_GT(heading().x * c.side, 0.3f) << static_cast<int>(c.key);
        EXPECT_GT(position().x * c.side, 2.0f) << static_cast<int>(c.key);
    }
}

TEST_F(Driving, SteeringEasesToALockThatShrinksWithSpeed) {
    const auto& s = tuning().steering;
    press(KeyCode::RightArrow);
    frames(2);
    // Eased in at the tuning's rate: partway after two frames, at full lock soon after.
    EXPECT_GT(car()->steerAngle(), 0.0f);
    EXPECT_LT(car()->steerAngle(), s.lowSpeedLock * 0.5f);
    seconds(0.5f);
    EXPECT_NEAR(car()->steerAngle(), s.lowSpeedLock, 0.5f);
    release(KeyCode::RightArrow);
    seconds(0.5f);
    EXPECT_NEAR(car()->steerAngle(), 0.0f, 0.01f);

    // The extra 10 leaves room for speed lost in the turn. The high-speed lock is only a fair
    // limit while the car is still above fadeSpeed, which is checked first.
    driveUpTo(s.fadeSpeed + 10.0f);
    press(KeyCode::UpArrow);
    press(KeyCode::RightArrow);
    seconds(0.4f);
    EXPECT_GT(car()->speed(), s.fadeSpeed);
    EXPECT_GT(car()->steerAngle(), 0.0f);
    EXPECT_LE(car()->steerAngle(), s.highSpeedLock + 0.5f);
}

TEST_F(Driving, HandbrakeSlowsTheCarAndSwingsItsTailInATurn) {
    struct Run {
        bool handbrake;
        float speed = 0.0f;
        float yaw = 0.0f;
    };
    Run runs[] = {{false}, {true}};
    for (Run& r : runs) {
        parkOnFlat("Buggy");
        driveUpTo(60.0f);
        press(KeyCode::RightArrow);
        if (r.handbrake) {
            press(KeyCode::Space);
        }
        seconds(1.0f);
        r.speed = car()->speed();
        // Yaw from +z, positive to the right, so a larger value means the car has turned further
        // in the same second.
        r.yaw = std::atan2(heading().x, heading().z);
        release(KeyCode::RightArrow);
        release(KeyCode::Space);
    }
    EXPECT_LT(runs[1].speed, runs[0].speed - 5.0f);
    EXPECT_GT(runs[1].yaw, runs[0].yaw * 1.2f);
}

TEST_F(Driving, HeavyTruckGathersSpeedFarSlowerThanTheBuggy) {
    // Timed on the buggy from SetUp, before the truck replaces it. A buggy time of 3 s would
    // require more than 7.5 s from the truck.
    const float buggy = timeTo(60.0f, 30.0f);
    parkOnFlat("HeavyTruck");
    const float truck = timeTo(60.0f, 30.0f);
    EXPECT_LT(buggy, 4.0f);
    EXPECT_GT(truck, buggy * 2.5f);
}

// A vehicle held on a climbing road by hidden controls, then driven with them shown.
class Climbing : public VehicleTest, public ::testing::WithParamInterface<const char*> {
protected:
    void park(float grade, float length, float along) {
        // Facing uphill needs a negative pitch to lift the nose: a grade of 0.3 gives about -16.7
        // degrees, which sets the wheels level with the road.
        const float pitch = -std::atan(grade) * engine::kRadToDeg;
        loadObjects(json::array(
            {ramp(grade, length), pedals(false),
             vehicleWithControls(GetParam(), onRamp(grade, along, 0.05f), "/Pedals", pitch)}));
        seconds(2.0f);
    }
};

TEST_P(Climbing, EveryVehicleClimbsAThirtyPercentGradeFromAStandstill) {
    park(0.3f, 200.0f, 8.0f);
    // Hidden controls hold it on the slope.
    const Vector3 parked = position();
    seconds(1.0f);
    EXPECT_LT(glm::length(position() - parked), 0.005f);
    EXPECT_LT(glm::length(velocity()), 0.1f);

    object("/Pedals")->setActive(true);
    press(KeyCode::UpArrow);
    float climbed = 0.0f;
    // Stops at 50 m or after 20 s, whichever comes first. Progress is counted along z, so 50 m at
    // this grade also means 15 m of height.
    for (int i = 0; i < 20 * 60 && climbed < 50.0f; ++i) {
        frames(1);
        climbed = position().z - parked.z;
    }
    EXPECT_GE(climbed, 50.0f) << "in 20 s";
    EXPECT_GT(car()->speed(), 5.0f);
    // Following the road already tilts the car to an up.y of about 0.96, so 0.9 leaves some room
    // for pitching but rejects a car on its side.
    EXPECT_GT(object("/Car")->transform().up().y, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Garage, Climbing,
                         ::testing::Values("Buggy", "Jeep", "Pickup", "RallyCar", "MonsterTruck",
                                           "Van", "HeavyTruck"));

// A suite of its own, because a TEST_P runs for every value its suite is given. Deriving from
// Climbing keeps park() without running this climb for all the garage's vehicles.
class BuggyClimb : public Climbing {};

TEST_P(BuggyClimb, CoversThreeHundredMetresOfAnEightPercentClimbWellUnderFortySeconds) {
    park(0.08f, 400.0f, 5.0f);
    object("/Pedals")->setActive(true);
    const Vector3 start = position();
    press(KeyCode::UpArrow);
    int frame = 0;
    // Distance along the slope, height included. The loop runs on to 40 s although the limit is 20
    // s, so a slow climb still shows its time; passing takes an average above 15 m/s, or 54 km/h.
    for (; frame < 40 * 60 && glm::length(position() - start) < 300.0f; ++frame) {
        frames(1);
    }
    EXPECT_LT(frame * kFrame, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Buggy, BuggyClimb, ::testing::Values("Buggy"));

// The controls object decides whether anyone drives.
class Gating : public VehicleTest {
protected:
    void SetUp() override {
        loadObjects(json::array(
            {flatGround(), pedals(false), vehicleWithControls("Buggy", {0, 0.05f, 0}, "/Pedals")}));
        seconds(1.0f);
    }
};

TEST_F(Gating, HiddenControlsIgnoreTheKeysAndShownOnesTakeThem) {
    press(KeyCode::UpArrow);
    seconds(2.0f);
    EXPECT_LT(std::abs(car()->speed()), 0.5f);
    EXPECT_LT(std::abs(position().z), 0.1f);
    // The key has been down all along, so showing the controls must pick up a key that is already
    // held.
    object("/Pedals")->setActive(true);
    seconds(2.0f);
    EXPECT_GT(car()->speed(), 30.0f);
}

TEST_F(Gating, HidingTheControlsBrakesGentlyToAStopAndHolds) {
    object("/Pedals")->setActive(true);
    driveUpTo(70.0f);
    press(KeyCode::UpArrow);
    // Hidden with the accelerator still held, so the car has to brake in spite of the key.
    object("/Pedals")->setActive(false);
    float previous = car()->speed();
    float hardest = 0.0f;
    int frame = 0;
    for (; frame < 10 * 60 && car()->speed() > 0.2f; ++frame) {
        frames(1);
        // The last walking-pace metre is the hold taking over; the stop itself is gentle.
        if (car()->speed() > 3.0f) {
            // Turns the speed lost in one frame into m/s²: 0.15 km/h lost in 1/60 s is 0.15 / 3.6
            // * 60 = 2.5.
            hardest =
                std::max(hardest, (previous - car()->speed()) / 3.6f / static_cast<float>(kFrame));
        }
        // Updated outside the condition, so each difference spans exactly one frame.
        previous = car()->speed();
    }
    // Gentle: well under the full brakes' 1 g, and still stopped within a few seconds.
    EXPECT_LT(hardest, 4.5f);
    EXPECT_LT(frame * kFrame, 8.0);
    const Vector3 stopped = position();
    seconds(2.0f);
    EXPECT_LT(glm::length(position() - stopped), 0.05f);
}

}  // namespace
}  // namespace vehicle_test

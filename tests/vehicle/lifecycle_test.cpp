/*
 * Checks that a vehicle's RaycastRig lives exactly as long as the vehicle can drive, and that a
 * scripted drive repeats to the bit. The lifecycle cases start from one settled Buggy and follow
 * RaycastRig::liveCount() and VehicleController::current() as the car is destroyed, disabled,
 * hidden or stripped of its Rigidbody. The determinism test stands apart from that fixture: it
 * builds a complete engine for each run and compares the final states as raw bytes.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/reflection.h"
#include "vehicle/raycast_rig.h"
#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using engine::KeyCode;
using vehicle::RaycastRig;
using vehicle::VehicleController;

class Lifecycle : public VehicleTest {
protected:
    void SetUp() override {
        // The count is static, so a rig left over from an earlier test in the same process would
        // show up here and not as a confusing failure later.
        ASSERT_EQ(RaycastRig::liveCount(), 0);
        loadObjects(json::array({flatGround(), vehicleAt("Buggy", {0, 0.05f, 0})}));
        frames(2);
        ASSERT_EQ(RaycastRig::liveCount(), 1);
    }
};

TEST_F(Lifecycle, DestroyingTheVehicleTakesItsRaycastVehicleOutOfTheWorld) {
    press(KeyCode::UpArrow);
    frames(30);
    // The count is read one frame after the destroy, whereas disabling the controller is expected
    // to free the rig with no frame in between.
    engine::destroy(object("/Car"));
    frames(1);
    EXPECT_EQ(RaycastRig::liveCount(), 0);
    EXPECT_EQ(VehicleController::current(), nullptr);
    // The world keeps stepping without it.
    frames(30);
    // One 1/60 s frame is expected to hold two physics steps, with the vehicle gone just as
    // before.
    EXPECT_EQ(physics.stepsLastFrame(), 2);
}

TEST_F(Lifecycle, DisablingFreesTheRigAndEnablingBuildsItAgain) {
    car()->setEnabled(false);
    EXPECT_EQ(RaycastRig::liveCount(), 0);
    EXPECT_EQ(VehicleController::current(), nullptr);
    frames(5);
    car()->setEnabled(true);
    // The controller is current again at once, while the rig is only counted after frames have
    // run.
    EXPECT_EQ(VehicleController::current(), car());
    press(KeyCode::UpArrow);
    seconds(1.0f);
    EXPECT_EQ(RaycastRig::liveCount(), 1);
    EXPECT_GT(car()->speed(), 10.0f);
}

TEST_F(Lifecycle, HidingTheVehicleFreesTheRig) {
    object("/Car")->setActive(false);
    frames(5);
    EXPECT_EQ(RaycastRig::liveCount(), 0);
    object("/Car")->setActive(true);
    frames(2);
    EXPECT_EQ(RaycastRig::liveCount(), 1);
}

TEST_F(Lifecycle, LosingTheRigidbodyReleasesTheRigAndSaysSo) {
    // Only the Rigidbody goes; the car object and its controller stay in the scene.
    engine::destroy(body());
    frames(5);
    EXPECT_EQ(RaycastRig::liveCount(), 0);
    // Exactly one message after five frames: the loss is reported once, not on each frame.
    EXPECT_EQ(engine::Log::count("has no Rigidbody"), 1u);
}

TEST_F(Lifecycle, CurrentIsTheFirstShownVehicle) {
    EXPECT_EQ(VehicleController::current(), car());
    object("/Car")->setActive(false);
    EXPECT_EQ(VehicleController::current(), nullptr);
    object("/Car")->setActive(true);
    EXPECT_EQ(VehicleController::current(), car());
}

TEST_F(Lifecycle, SpeedGearAndRpmReadOutButCannotBeSet) {
    press(KeyCode::UpArrow);
    seconds(3.0f);
    const auto speed = engine::getField(*car(), "speed");
    const auto gear = engine::getField(*car(), "gear");
    const auto rpm = engine::getField(*car(), "rpm");
    // Must stop the test on failure, because the results are dereferenced below.
    ASSERT_TRUE(speed && gear && rpm);
    EXPECT_FLOAT_EQ(speed->get<float>(), car()->speed());
    EXPECT_GT(speed->get<float>(), 30.0f);
    EXPECT_EQ(gear->get<int>(), car()->gear());
    EXPECT_FLOAT_EQ(rpm->get<float>(), car()->rpm());
    // setField needs a context for looking up objects. These values are plain numbers, so one that
    // finds nothing will do.
    struct NoObjects : engine::FieldContext {
        engine::GameObject* findObject(std::string_view) const override { return nullptr; }
    } none;
    EXPECT_THROW(engine::setField(*car(), "speed", 12.0f, none), engine::FieldError);
    EXPECT_THROW(engine::setField(*car(), "gear", 3, none), engine::FieldError);
}

// Everything that decides how a run goes next, as raw bits.
std::vector<float> drivenState() {
    // Holds 13 floats for the body and 6 for each wheel, so 37 for a car with four wheels. Both
    // runs must append in the same order for the byte comparison to mean anything.
    std::vector<float> out;
    auto put = [&out](const Vector3& v) { out.insert(out.end(), {v.x, v.y, v.z}); };
    engine::GameObject* root = engine::World::current().findIncludingInactive("/Car");
    auto* rb = root->getComponent<engine::Rigidbody>();
    // The position goes first: the determinism test reads elements 0 and 2 as the body's x and z.
    put(rb->position());
    put(rb->velocity());
    put(rb->angularVelocity());
    const engine::Quaternion q = rb->rotation();
    out.insert(out.end(), {q.x, q.y, q.z, q.w});
    for (const auto& w : root->getComponent<VehicleController>()->wheels) {
        put(w->transform().position());
        put(w->transform().up());
    }
    return out;
}

// One run in an engine and physics world of its own, on a fixed input script.
std::vector<float> scriptedRun() {
    // Locals are destroyed in reverse order, so the scene's engine outlives the two systems it was
    // given pointers to, and nothing of one run is left on the stack for the next.
    engine::Engine eng;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
    eng.addSystem(&input);
    eng.addSystem(&physics);
    loadObjects(
        json::array({flatGround(), ramp(0.15f, 80.0f), vehicleAt("RallyCar", {0, 0.3f, -40.0f})}));
    struct Step {
        int frame;
        KeyCode key;
        bool down;
    };
    // Frames are 1/60 s, so the key at 150 goes down after 2.5 s. At frame 300 the accelerator is
    // released before reverse is pressed, and the last two keys stay down to the end.
    const Step script[] = {{10, KeyCode::UpArrow, true},      {150, KeyCode::RightArrow, true},
                           {200, KeyCode::Space, true},       {230, KeyCode::Space, false},
                           {260, KeyCode::RightArrow, false}, {300, KeyCode::UpArrow, false},
                           {300, KeyCode::DownArrow, true},   {420, KeyCode::LeftArrow, true}};
    for (int frame = 0; frame < 600; ++frame) {
        // Keys are queued before the frame is run, so both runs feed each event in at the same
        // point.
        for (const Step& s : script) {
            if (s.frame == frame) {
                engine::Input::queueKey(s.key, s.down);
            }
        }
        eng.frame(kFrame);
    }
    // Read here while the engine and its world still exist.
    return drivenState();
}

TEST(VehicleDeterminism, TwoIdenticalRunsEndBitForBitTheSame) {
    // There is no VehicleTest fixture here, so the asset root and type registration its
    // constructor provides are set up by hand.
    engine::Log::setStderrEnabled(false);
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    engine::registerRenderAssetKinds();
    engine::registerRenderTypes();
    vehicle::registerVehicleTypes();
    const std::vector<float> first = scriptedRun();
    const std::vector<float> second = scriptedRun();
    // The sizes must agree before memcmp reads that many bytes from both buffers.
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: 0 and -0 count as different.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The run went somewhere: up the road, turned, and back down in reverse.
    EXPECT_GT(std::abs(first[0]) + std::abs(first[2] + 40.0f), 20.0f);
    engine::Log::setStderrEnabled(true);
}

}  // namespace
}  // namespace vehicle_test

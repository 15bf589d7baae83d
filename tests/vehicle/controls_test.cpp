/*
 * Drives the car through the on-screen buttons by queueing mouse and touch events at their screen
 * positions. The fixture loads the controls prefab under a canvas and ties the buggy to it by
 * path, so a press has to pass through the UI and the controls component before the car reacts.
 * The tests check the prefab's bindings and layout, two fingers held at once, and what happens
 * when the controls vanish under a finger.
 */
#include "engine/core/application.h"
#include "engine/ui/ui_frame.h"
#include "vehicle/vehicle_controls.h"
#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using engine::Input;
using engine::TouchPhase;

// The buggy listening to the on-screen controls prefab, placed under a canvas as the game
// places it.
class OnScreenControls : public VehicleTest {
protected:
    void SetUp() override {
        loadObjects(json::array({flatGround(),
                                 {{"name", "Canvas"},
                                  {"components", json::array({{{"type", "Canvas"}}})},
                                  {"children", json::array({{{"prefab", "vehicle/Controls"}}})}},
                                 vehicleWithControls("Buggy", {0, 0.05f, 0}, "/Canvas/Controls")}));
        seconds(1.0f);
    }
    static engine::Vector2 centreOf(const std::string& button) {
        // A button without a screen position fails the test here but does not stop it; the caller
        // goes on with (0, 0).
        auto centre = engine::uiScreenCenter(*object("/Canvas/Controls/" + button));
        EXPECT_TRUE(centre) << button;
        return centre.value_or(engine::Vector2(0.0f));
    }
};

TEST_F(OnScreenControls, PrefabBindsItsFourButtons) {
    auto* controls = object("/Canvas/Controls")->getComponent<vehicle::VehicleControls>();
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->accelerate.get(),
              object("/Canvas/Controls/Accelerate")->getComponent<engine::Selectable>());
    EXPECT_EQ(controls->brake->gameObject().name(), "Brake");
    EXPECT_EQ(controls->left->gameObject().name(), "Left");
    EXPECT_EQ(controls->right->gameObject().name(), "Right");
    // Steering sits bottom left, the pedals bottom right, each a thumb's size or more.
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    for (const char* name : {"Left", "Right", "Brake", "Accelerate"}) {
        auto rect = engine::uiScreenRect(*object(std::string("/Canvas/Controls/") + name));
        ASSERT_TRUE(rect) << name;
        const bool left = std::string(name) == "Left" || std::string(name) == "Right";
        // Comparing two booleans checks both sides at once: steering buttons must be in the left
        // half and pedals must not be.
        EXPECT_EQ(rect->center().x < w * 0.5f, left) << name;
        EXPECT_GT(rect->center().y, h * 0.6f) << name;
        EXPECT_GE(std::min(rect->width, rect->height), 100.0f) << name;
    }
}

TEST_F(OnScreenControls, HeldButtonsDriveAndSteerTogether) {
    const engine::Vector2 gas = centreOf("Accelerate");
    const engine::Vector2 left = centreOf("Left");
    // The mouse button plays the first finger, leaving touch 7 free to act as an independent
    // second one.
    Input::queueMouseButton(0, true, gas);
    seconds(2.0f);
    EXPECT_GT(car()->speed(), 20.0f);
    // A second finger on Left while the first stays on the accelerator.
    Input::queueTouch(7, TouchPhase::Began, left);
    seconds(0.5f);
    // Negative angles steer left.
    EXPECT_LT(car()->steerAngle(), -5.0f);
    EXPECT_GT(car()->speed(), 30.0f);
    Input::queueTouch(7, TouchPhase::Ended, left);
    Input::queueMouseButton(0, false, gas);
    seconds(0.5f);
    EXPECT_NEAR(car()->steerAngle(), 0.0f, 0.01f);

    const engine::Vector2 brake = centreOf("Brake");
    Input::queueMouseButton(0, true, brake);
    // Long enough to cover both stages, since the car is still rolling forward when the brake goes
    // down.
    seconds(3.0f);
    Input::queueMouseButton(0, false, brake);
    // Braked to a stop, then backed away in reverse.
    EXPECT_EQ(car()->gear(), -1);
}

TEST_F(OnScreenControls, HiddenControlsLetGoOfTheCar) {
    const engine::Vector2 gas = centreOf("Accelerate");
    Input::queueMouseButton(0, true, gas);
    seconds(2.0f);
    const float moving = car()->speed();
    // The button is never released, so the slowdown below has to come from hiding the controls.
    object("/Canvas/Controls")->setActive(false);
    seconds(1.0f);
    EXPECT_LT(car()->speed(), moving - 5.0f);
}

}  // namespace
}  // namespace vehicle_test

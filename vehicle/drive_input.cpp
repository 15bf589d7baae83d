/*
 * Turns the held keys and game pad buttons into a DriveInput and combines two such readings into
 * one. Nothing is remembered between calls, and the readings are on or off, with no values in
 * between.
 */
#include "vehicle/drive_input.h"

#include <algorithm>

#include "engine/input/input.h"

namespace vehicle {
namespace {

using engine::GamepadButton;
using engine::Input;
using engine::KeyCode;

// The two lists are alternatives, not a sum: holding Up and W together still gives 1.
float held(std::initializer_list<KeyCode> keys, std::initializer_list<GamepadButton> buttons) {
    for (KeyCode k : keys) {
        if (Input::getKey(k)) {
            return 1.0f;
        }
    }
    for (GamepadButton b : buttons) {
        if (Input::getGamepadButton(b)) {
            return 1.0f;
        }
    }
    return 0.0f;
}

}  // namespace

DriveInput DriveInput::merged(const DriveInput& other) const {
    DriveInput out;
    out.accelerate = std::clamp(accelerate + other.accelerate, 0.0f, 1.0f);
    out.brake = std::clamp(brake + other.brake, 0.0f, 1.0f);
    // Opposite steering cancels out, as -1 + 1 = 0, while two sources both steering right give 2,
    // cut to 1.
    out.steer = std::clamp(steer + other.steer, -1.0f, 1.0f);
    out.handbrake = handbrake || other.handbrake;
    return out;
}

DriveInput readKeyboardAndGamepad() {
    DriveInput in;
    in.accelerate = held({KeyCode::UpArrow, KeyCode::W},
                         {GamepadButton::A, GamepadButton::RightShoulder, GamepadButton::DPadUp});
    in.brake = held({KeyCode::DownArrow, KeyCode::S},
                    {GamepadButton::X, GamepadButton::LeftShoulder, GamepadButton::DPadDown});
    // Right minus left gives -1, 0 or 1, and holding both sides steers straight.
    in.steer = held({KeyCode::RightArrow, KeyCode::D}, {GamepadButton::DPadRight}) -
               held({KeyCode::LeftArrow, KeyCode::A}, {GamepadButton::DPadLeft});
    in.handbrake = held({KeyCode::Space}, {GamepadButton::B}) > 0.0f;
    return in;
}

}  // namespace vehicle

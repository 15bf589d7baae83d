#pragma once

namespace vehicle {

// What the driver asks for in one step: pedals 0..1, steering -1 (left) .. 1 (right).
struct DriveInput {
    float accelerate = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f;
    bool handbrake = false;

    // Held controls from two sources add up, each pedal and the steering kept in range.
    DriveInput merged(const DriveInput& other) const;
};

// The keyboard (Up/W, Down/S, Left/A, Right/D, Space) and the game pad (A or right shoulder to
// accelerate, X or left shoulder to brake, the pad's arrows, B for the handbrake).
DriveInput readKeyboardAndGamepad();

}  // namespace vehicle

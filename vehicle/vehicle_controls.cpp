/*
 * Reads the four buttons as 0 or 1 on each call, where one that is unset, disabled or not pressed
 * counts as 0, then merges them with the other inputs.
 */
#include "vehicle/vehicle_controls.h"

#include "engine/core/field_traits.h"

namespace vehicle {
namespace {

float pressed(const engine::Ref<engine::Selectable>& button) {
    return button && button->isActiveAndEnabled() && button->isPressed() ? 1.0f : 0.0f;
}

}  // namespace

DriveInput VehicleControls::read() const {
    DriveInput touch;
    touch.accelerate = pressed(accelerate);
    touch.brake = pressed(brake);
    // Both buttons held cancel out to 0; left alone gives -1.
    touch.steer = pressed(right) - pressed(left);
    return touch.merged(readKeyboardAndGamepad());
}

void VehicleControls::reflect(engine::Reflector& r) {
    r.field("accelerate", accelerate)
        .field("brake", brake)
        .field("left", left)
        .field("right", right);
}

}  // namespace vehicle

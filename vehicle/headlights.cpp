/*
 * Pushes one stored on/off flag to a list of lights, at awake and again whenever SetOn changes it,
 * skipping entries that are unset.
 */
#include "vehicle/headlights.h"

#include "engine/core/field_traits.h"

namespace vehicle {

void Headlights::awake() {
    apply();
}

void Headlights::SetOn(bool value) {
    if (value != on) {
        on = value;
        apply();
    }
}

void Headlights::apply() {
    for (const engine::Ref<engine::Light>& beam : beams) {
        if (beam) {
            beam->setEnabled(on);
        }
    }
}

void Headlights::reflect(engine::Reflector& r) {
    r.field("beams", beams).field("on", on).op("SetOn", &Headlights::SetOn);
}

}  // namespace vehicle

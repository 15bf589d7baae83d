#include "ambience/night_lights.h"

#include "engine/core/field_traits.h"
#include "engine/core/world.h"
#include "vehicle/headlights.h"

namespace ambience {

void NightLights::lateUpdate() {
    const bool night = dayNight && dayNight->nt && dayNight->nt->isOn();
    if (moonlight) {
        moonlight->setEnabled(night);
    }
    // Hidden vehicles too, so the one shown next already has its lamps in the right state.
    for (engine::Script* s : engine::World::current().liveScripts()) {
        if (auto* lamps = dynamic_cast<vehicle::Headlights*>(s)) {
            lamps->SetOn(night);
        }
    }
}

void NightLights::reflect(engine::Reflector& r) {
    r.field("daynight", dayNight).field("moonlight", moonlight);
}

}  // namespace ambience

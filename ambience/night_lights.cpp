/*
 * Reads the day/night toggle in late update and passes its state to the moonlight and to a cached
 * list of headlights. A missing daynight or toggle counts as day, so the lights go off.
 */
#include "ambience/night_lights.h"

#include "engine/core/field_traits.h"
#include "engine/core/world.h"

namespace ambience {

void NightLights::lateUpdate() {
    const bool night = dayNight && dayNight->nt && dayNight->nt->isOn();
    if (moonlight) {
        moonlight->setEnabled(night);
    }
    // Hidden vehicles too, so the one shown next already has its lamps in the right state.
    engine::World& world = engine::World::current();
    // Searching all live scripts each frame would be costly, so the list is rebuilt only when the
    // hierarchy version differs from the one it was built for.
    if (lampsVersion_ != world.hierarchyVersion()) {
        lamps_.clear();
        world.forEachLiveScript([this](engine::Script& s) {
            if (auto* lamps = dynamic_cast<vehicle::Headlights*>(&s)) {
                lamps_.emplace_back(lamps);
            }
        });
        lampsVersion_ = world.hierarchyVersion();
    }
    for (const engine::Ref<vehicle::Headlights>& lamps : lamps_) {
        if (lamps && !lamps->destroyRequested()) {
            lamps->SetOn(night);
        }
    }
}

void NightLights::reflect(engine::Reflector& r) {
    r.field("daynight", dayNight).field("moonlight", moonlight);
}

}  // namespace ambience

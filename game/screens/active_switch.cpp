/*
 * Passes a control's true or false argument straight to the active state of the owning object.
 */
#include "game/screens/active_switch.h"

#include "engine/core/reflection.h"

namespace game {

void ActiveSwitch::SetActive(bool active) {
    gameObject().setActive(active);
}

void ActiveSwitch::reflect(engine::Reflector& r) {
    r.op("SetActive", &ActiveSwitch::SetActive);
}

}  // namespace game

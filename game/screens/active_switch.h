#pragma once

#include "engine/core/component.h"

namespace game {

// Lets a control show or hide the object this sits on directly, such as a dialog's
// "Later" button closing that dialog: {"type": "ActiveSwitch", "op": "SetActive", "arg": false}.
class ActiveSwitch : public engine::Script {
    ENGINE_COMPONENT(ActiveSwitch)
public:
    void SetActive(bool active);
    void reflect(engine::Reflector& r) override;
};

}  // namespace game

#pragma once

#include <string>
#include <vector>

#include "engine/core/bound_control.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflection.h"

namespace engine {

// A call a control makes by name when it is used, set in scene data as
// {"target": "/Canvas/Menu", "type": "MainMenu", "op": "Play", "arg": 3}.
struct UiBinding {
    Ref<GameObject> target;
    std::string type;
    std::string op;
    // Without one, controls that hold a value (toggle, slider, dropdown) pass their new value.
    OpArg argument;
};

// Runs each binding's operation on the first component of its type on its target. A missing
// target or a failing call is an engine error naming `control`; the other bindings still run.
void invokeBindings(const std::vector<UiBinding>& bindings, const OpArg& value,
                    const Component& control);

// The bindings as tools and scripts see them.
std::vector<ControlBinding> describeBindings(const std::vector<UiBinding>& bindings);

}  // namespace engine

#pragma once

#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

// A control's persistent binding: pressing it calls Type.Operation with this argument.
struct ControlBinding {
    std::string type;
    std::string operation;
    OpArg argument;
};

// Implemented by controls (buttons, toggles) so tools and scripts can find a control by what it
// is bound to rather than by its object's name.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    virtual bool interactable() const = 0;
    virtual std::vector<ControlBinding> bindings() const = 0;
};

}  // namespace engine

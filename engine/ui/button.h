#pragma once

#include <vector>

#include "engine/core/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_binding.h"

namespace engine {

// A control that does something when tapped: its bindings from scene data ("onClick"), then
// the listeners added at run time.
class Button : public Selectable {
    ENGINE_COMPONENT(Button)
public:
    std::vector<UiBinding> onClickBindings;
    Event<> onClick;

    void click() override;
    std::vector<ControlBinding> bindings() const override {
        return describeBindings(onClickBindings);
    }
    void reflect(Reflector& r) override;
};

}  // namespace engine

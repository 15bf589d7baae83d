#pragma once

#include <vector>

#include "engine/core/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_binding.h"

namespace engine {

// An on/off switch: a tap flips it; its mark graphic shows while it is on.
class Toggle : public Selectable {
    ENGINE_COMPONENT(Toggle)
public:
    Ref<Graphic> graphic;
    // Called with the new state unless a binding names its own argument.
    std::vector<UiBinding> onValueChangedBindings;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged (and, once awake, the bindings) when the state changes.
    void setIsOn(bool on);

    void click() override { setIsOn(!isOn_); }
    void refreshVisuals() override;
    std::vector<ControlBinding> bindings() const override {
        return describeBindings(onValueChangedBindings);
    }
    void reflect(Reflector& r) override;

private:
    bool isOn_ = true;
};

}  // namespace engine

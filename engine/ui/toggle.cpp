/*
 * Keeps a toggle's state, listeners and mark in step: clicks and scene data both enter through
 * setIsOn, and refreshVisuals shows the result when the interface is next captured.
 */
#include "engine/ui/toggle.h"

#include "engine/ui/ui_fields.h"

namespace engine {

void Toggle::setIsOn(bool on) {
    if (on == isOn_) {
        return;
    }
    isOn_ = on;
    // A listener may destroy this toggle; the reference then tests false and the bindings are
    // skipped.
    Ref<Toggle> self(this);
    onValueChanged.raise(on);
    // Scene data setting the state is not a player's change.
    if (self && awoken()) {
        invokeBindings(onValueChangedBindings, OpArg{on}, *this);
    }
}

void Toggle::refreshVisuals() {
    Selectable::refreshVisuals();
    if (Graphic* mark = graphic.get()) {
        mark->setShown(isOn_);
    }
}

void Toggle::reflect(Reflector& r) {
    Selectable::reflect(r);
    r.field("graphic", graphic).field("onValueChanged", onValueChangedBindings);
    r.property("isOn", &Toggle::isOn, &Toggle::setIsOn);
}

}  // namespace engine

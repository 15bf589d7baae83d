/*
 * Tapping runs the bindings first, and skips the listeners if one of those bindings destroyed the
 * button.
 */
#include "engine/ui/button.h"

#include "engine/ui/ui_fields.h"

namespace engine {

void Button::click() {
    Ref<Button> self(this);
    invokeBindings(onClickBindings, OpArg{}, *this);
    if (self) {
        onClick.raise();
    }
}

void Button::reflect(Reflector& r) {
    Selectable::reflect(r);
    r.field("onClick", onClickBindings);
}

}  // namespace engine

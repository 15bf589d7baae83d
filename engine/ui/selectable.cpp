/*
 * Tracks how many pointers hold a control and turns that, with the interactable flag, into a tint
 * on its graphic.
 */
#include "engine/ui/selectable.h"

#include "engine/core/field_traits.h"

namespace engine {

void Selectable::pointerDown(Vector2) {
    ++pressCount_;
}

void Selectable::pointerUp() {
    // onDisable zeroes the count while a pointer may still be down, so a late release must not
    // take it below zero.
    if (pressCount_ > 0) {
        --pressCount_;
    }
}

Graphic* Selectable::shownGraphic() const {
    if (Graphic* g = targetGraphic.get()) {
        return g;
    }
    return getComponent<Graphic>();
}

void Selectable::refreshVisuals() {
    Graphic* g = shownGraphic();
    if (g == nullptr) {
        return;
    }
    // Disabled wins over pressed, so a control switched off while held shows disabledColor.
    g->setControlTint(!interactable_ ? disabledColor : isPressed() ? pressedColor : normalColor);
}

void Selectable::reflect(Reflector& r) {
    r.property("interactable", &Selectable::interactable, &Selectable::setInteractable);
    r.field("targetGraphic", targetGraphic)
        .field("normalColor", normalColor)
        .field("pressedColor", pressedColor)
        .field("disabledColor", disabledColor);
}

}  // namespace engine

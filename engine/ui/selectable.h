#pragma once

#include <vector>

#include "engine/core/bound_control.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/ui/graphic.h"

namespace engine {

// The base of every control a pointer can use: whether it takes input, the tint its graphic
// shows in each state, and the pointer steps the interface's event handling drives.
class Selectable : public Script, public BoundControl {
public:
    static constexpr const char* kTypeName = "Selectable";

    // The graphic tinted by state; the first graphic on this object when unset.
    Ref<Graphic> targetGraphic;
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const override { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // Held down by some pointer that pressed it.
    bool isPressed() const { return pressCount_ > 0; }
    std::vector<ControlBinding> bindings() const override { return {}; }

    // A pointer went down on this control, moved while holding it, or let go (anywhere).
    virtual void pointerDown(Vector2 position);
    virtual void pointerDrag(Vector2 /*position*/) {}
    virtual void pointerUp();
    // A press and release on this control.
    virtual void click() {}
    // Before each layout: the state tint on the target graphic; controls add their own visuals.
    virtual void refreshVisuals();

    void onDisable() override { pressCount_ = 0; }
    void reflect(Reflector& r) override;

protected:
    Graphic* shownGraphic() const;

private:
    bool interactable_ = true;
    int pressCount_ = 0;
};

}  // namespace engine

#pragma once

#include <vector>

#include "engine/core/event.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_binding.h"

namespace engine {

// Which way the value grows along the bar.
enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A bar with a value between a minimum and a maximum (progress bars, volume). Pressing or
// dragging on it sets the value from the pointer when it is interactable.
class Slider : public Selectable {
    ENGINE_COMPONENT(Slider)
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    // Stretched from the start of its parent to the value; its parent is the area a pointer
    // drags across (the slider's own rectangle without a fill).
    Ref<RectTransform> fillRect;
    // Placed at the value.
    Ref<RectTransform> handleRect;
    // Called with the new value unless a binding names its own argument.
    std::vector<UiBinding> onValueChangedBindings;

    float value() const { return value_; }
    // Clamped to the range (and rounded for whole numbers); raises onValueChanged on a change.
    void setValue(float v);
    float normalizedValue() const;
    void setNormalizedValue(float n);

    Event<float> onValueChanged;

    void pointerDown(Vector2 position) override;
    void pointerDrag(Vector2 position) override;
    void refreshVisuals() override;
    std::vector<ControlBinding> bindings() const override {
        return describeBindings(onValueChangedBindings);
    }
    void reflect(Reflector& r) override;

private:
    float value_ = 0.0f;
};

}  // namespace engine

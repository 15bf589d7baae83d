/*
 * Keeps a value within a range and converts between it, pointer positions and the anchors of the
 * fill and handle. A press or drag becomes a fraction of the drag area, then a value through
 * setNormalizedValue, and all changes end in setValue, which notifies listeners. refreshVisuals
 * goes the other way, from the value to the anchors.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_fields.h"
#include "engine/ui/ui_frame.h"

namespace engine {

void Slider::setValue(float v) {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    // The bounds are sorted first because std::clamp needs them in order, and minValue may exceed
    // maxValue. NaN would pass through clamp and differ from any stored value, so it becomes the
    // lower bound.
    float clamped = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    if (wholeNumbers) {
        clamped = std::round(clamped);
    }
    // Compared after clamping and rounding, so a drag that stays on the same whole number raises
    // nothing.
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    // A listener may destroy this slider, so the Ref is checked before members are touched again.
    Ref<Slider> self(this);
    onValueChanged.raise(value_);
    // Scene data setting the value is not a player's change.
    if (self && awoken()) {
        invokeBindings(onValueChangedBindings, OpArg{value_}, *this);
    }
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    // The span keeps its sign, so a reversed range still runs from 0 at minValue to 1 at maxValue:
    // 10 to 0 with value 7.5 gives -2.5 / -10 = 0.25. An empty range gives 0 instead of dividing
    // by zero.
    return span == 0.0f ? 0.0f : (value_ - minValue) / span;
}

void Slider::setNormalizedValue(float n) {
    setValue(minValue + std::clamp(n, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::pointerDown(Vector2 position) {
    Selectable::pointerDown(position);
    // The value jumps to the pointer at once, without waiting for it to move.
    pointerDrag(position);
}

void Slider::pointerDrag(Vector2 position) {
    std::optional<UiRect> area;
    if (RectTransform* fill = fillRect.get()) {
        if (Transform* parent = fill->transform().parent()) {
            area = uiScreenRect(parent->gameObject());
        }
    }
    if (!area) {
        area = uiScreenRect(gameObject());
    }
    // Without a laid-out area there is nothing to measure against, and a zero size would divide by
    // zero below.
    if (!area || area->width <= 0.0f || area->height <= 0.0f) {
        return;
    }
    // For an area at x 100, 200 wide, a pointer at x 150 gives 0.25 left to right and 0.75 right
    // to left. A pointer outside the area gives a fraction beyond 0..1, which setNormalizedValue
    // clamps.
    float n = 0.0f;
    switch (direction) {
        case SliderDirection::LeftToRight:
            n = (position.x - area->x) / area->width;
            break;
        case SliderDirection::RightToLeft:
            n = (area->right() - position.x) / area->width;
            break;
        case SliderDirection::BottomToTop:
            n = (area->bottom() - position.y) / area->height;
            break;
        case SliderDirection::TopToBottom:
            n = (position.y - area->y) / area->height;
            break;
    }
    setNormalizedValue(n);
}

void Slider::refreshVisuals() {
    Selectable::refreshVisuals();
    // The range fields are public and can change without going through setValue, so the stored
    // value may lie outside them.
    const float n = std::clamp(normalizedValue(), 0.0f, 1.0f);
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = horizontal ? 0 : 1;
    if (RectTransform* fill = fillRect.get()) {
        // Only the anchors along the slider's axis move. At n 0.25 the fill spans 0 to 0.25, or
        // 0.75 to 1 when reversed.
        fill->anchorMin[axis] = reversed ? 1.0f - n : 0.0f;
        fill->anchorMax[axis] = reversed ? 1.0f : n;
    }
    if (RectTransform* handle = handleRect.get()) {
        // Both anchors coincide, so the handle keeps its sizeDelta as its length on this axis
        // instead of stretching.
        handle->anchorMin[axis] = reversed ? 1.0f - n : n;
        handle->anchorMax[axis] = handle->anchorMin[axis];
    }
}

void Slider::reflect(Reflector& r) {
    // The range comes first so a value from scene data is clamped to the final range.
    r.field("minValue", minValue).field("maxValue", maxValue).field("wholeNumbers", wholeNumbers);
    r.property("value", &Slider::value, &Slider::setValue);
    Selectable::reflect(r);
    r.field("direction", direction)
        .field("fillRect", fillRect)
        .field("handleRect", handleRect)
        .field("onValueChanged", onValueChangedBindings);
}

}  // namespace engine

#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_traits.h"

namespace engine {

void Slider::setValue(float v) {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    float clamped = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    if (wholeNumbers) {
        clamped = std::round(clamped);
    }
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    onValueChanged.raise(value_);
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    return span == 0.0f ? 0.0f : (value_ - minValue) / span;
}

void Slider::reflect(Reflector& r) {
    // The range comes first so a value from scene data is clamped to the final range.
    r.field("minValue", minValue).field("maxValue", maxValue).field("wholeNumbers", wholeNumbers);
    r.property("value", &Slider::value, &Slider::setValue);
}

}  // namespace engine

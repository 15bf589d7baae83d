#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

// A bar with a value between a minimum and a maximum (progress bars, volume).
class Slider : public Behaviour {
    ENGINE_COMPONENT(Slider)
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;

    float value() const { return value_; }
    // Clamped to the range (and rounded for whole numbers); raises onValueChanged on a change.
    void setValue(float v);
    float normalizedValue() const;

    Event<float> onValueChanged;

    void reflect(Reflector& r) override;

private:
    float value_ = 0.0f;
};

}  // namespace engine

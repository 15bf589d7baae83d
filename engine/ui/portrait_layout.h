#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// Another layout for its object while the screen is taller than wide. The rectangle fields and
// label size set here replace the object's RectTransform and Text ones when the screen turns
// upright, and the landscape ones come back when it turns again; fields left unset keep their
// landscape value.
class PortraitLayout : public Script {
    ENGINE_COMPONENT(PortraitLayout)
public:
    // Before the canvas runs the interface's input, so taps land on the rectangles drawn.
    static constexpr int kExecutionOrder = -1001;

    static constexpr float kUnset = -1.0e9f;
    Vector2 anchorMin{kUnset, kUnset};
    Vector2 anchorMax{kUnset, kUnset};
    Vector2 pivot{kUnset, kUnset};
    Vector2 anchoredPosition{kUnset, kUnset};
    Vector2 sizeDelta{kUnset, kUnset};
    // In reference pixels; 0 keeps the label's own size.
    int fontSize = 0;

    void onEnable() override;
    void update() override;
    void reflect(Reflector& r) override;

private:
    struct Shape {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        int fontSize = 0;
    };
    Shape current() const;
    void apply(const Shape& shape);
    void follow();

    bool upright_ = false;
    // The landscape layout, taken when the screen turned upright.
    Shape landscape_{};
};

}  // namespace engine

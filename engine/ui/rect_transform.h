#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// A screen rectangle in pixels from the top-left corner, y down (as pointer positions are).
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    float right() const { return x + width; }
    float bottom() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open, so neighbouring rectangles never both contain a point on their shared edge.
    bool contains(Vector2 p) const {
        return p.x >= x && p.x < right() && p.y >= y && p.y < bottom();
    }
    bool operator==(const UiRect&) const = default;
};

// Where a UI object sits inside its parent's rectangle. Anchors and pivot are fractions of the
// parent with (0, 0) at its bottom-left and (1, 1) at its top-right; anchoredPosition (y up) and
// sizeDelta are in the canvas's reference pixels. An object under a canvas without one of these
// fills its parent.
class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};

    // This object's rectangle given its parent's, with `scale` screen pixels per reference pixel.
    UiRect computeRect(const UiRect& parent, float scale) const;
    // Anchors at all four corners of the parent, no offsets: fills it.
    void stretchToParent();

    void reflect(Reflector& r) override;
};

class GameObject;

// A new UI object under `parent` with a RectTransform placed as given (for UI built in code).
GameObject* createUiObject(const std::string& name, GameObject& parent, Vector2 anchorMin,
                           Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta);

}  // namespace engine

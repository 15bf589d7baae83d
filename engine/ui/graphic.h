#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Texture;

// One textured, coloured rectangle of the interface, in draw order.
struct UiQuad {
    UiRect rect;
    Color color;
    Texture* texture = nullptr;  // null: plain colour
    // Texture coordinates at the rectangle's bottom-left (x, y) and top-right (z, w).
    Vector4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    // Degrees anticlockwise on screen about the rectangle's centre.
    float rotation = 0.0f;

    bool operator==(const UiQuad&) const = default;
};

// Something drawn on a canvas inside its object's rectangle, which may also catch presses.
class Graphic : public Behaviour {
public:
    static constexpr const char* kTypeName = "Graphic";

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // Presses inside the rectangle land on this object (and bubble up to its control).
    bool raycastTarget = true;

    // Appends this graphic's quads for `rect`; `scale` is screen pixels per reference pixel.
    virtual void populate(const UiRect& rect, float scale, std::vector<UiQuad>& out) = 0;

    // What controls showing this graphic set before each layout: a state tint multiplied into
    // the colour, and whether it is shown at all (a toggle's mark). Reset every frame.
    void setControlTint(const Color& tint) { tint_ = tint; }
    void setShown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }
    void resetControlState();
    // color × the control tint.
    Color drawColor() const;

    void reflect(Reflector& r) override;

private:
    Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
    bool shown_ = true;
};

}  // namespace engine

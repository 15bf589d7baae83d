#pragma once

#include <string>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

// A text label (UTF-8) drawn with the UI font inside its object's rectangle.
class Text : public Graphic {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    // In reference pixels (the em size); scaled with the canvas.
    int fontSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;

    // The layout as drawn in `rect` at `scale` screen pixels per reference pixel.
    TextLayout layout(const UiRect& rect, float scale) const;
    void populate(const UiRect& rect, float scale, std::vector<UiQuad>& out) override;
    void reflect(Reflector& r) override;
};

}  // namespace engine

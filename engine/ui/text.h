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

    // The layout as drawn in `rect` at `scale` screen pixels per reference pixel. Kept until
    // the text, its style, the rectangle or its atlas's size changes.
    const TextLayout& layout(const UiRect& rect, float scale) const;
    void populate(const UiRect& rect, float scale, std::vector<UiQuad>& out) override;
    void reflect(Reflector& r) override;

    // Layouts made so far, for checking that an unchanged label is not laid out again.
    size_t layoutCount() const { return layoutCount_; }

private:
    TextStyle style(float scale) const;

    mutable TextLayout layout_;
    mutable std::string laidText_;
    mutable UiRect laidRect_;
    mutable TextStyle laidStyle_;
    mutable size_t layoutCount_ = 0;
};

}  // namespace engine

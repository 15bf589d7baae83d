/*
 * Turns a label into textured quads. Drawing asks for the layout, which is rebuilt only when its
 * inputs differ from those remembered, then adds the colour, which is not among them.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/ui/ui_fields.h"

namespace engine {

TextStyle Text::style(float scale) const {
    TextStyle style;
    // Size 28 at scale 1.5 gives 42 pixels; a tiny scale still gives 1.
    style.pixelSize =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
    style.fontStyle = fontStyle;
    style.alignment = alignment;
    style.wrap = wrap;
    style.lineSpacing = lineSpacing;
    return style;
}

const TextLayout& Text::layout(const UiRect& rect, float scale) const {
    const TextStyle wanted = style(scale);
    // The count guards the first call, when empty text could match the initial members. A layout
    // without a font is never current, so it is tried again on each call.
    const bool same = layoutCount_ > 0 && laidText_ == text && laidRect_ == rect &&
                      laidStyle_ == wanted && layout_.current();
    if (!same) {
        layoutText(text, rect, wanted, layout_);
        laidText_ = text;
        laidRect_ = rect;
        laidStyle_ = wanted;
        ++layoutCount_;
    }
    return layout_;
}

void Text::populate(const UiRect& rect, float scale, std::vector<UiQuad>& out) {
    if (text.empty()) {
        return;
    }
    const TextLayout& laid = layout(rect, scale);
    const Color c = drawColor();
    for (const PlacedGlyph& g : laid.glyphs) {
        // Blanks keep an empty rectangle and need no quad.
        if (g.rect.width > 0.0f) {
            out.push_back({g.rect, c, laid.atlas, g.uv});
        }
    }
}

void Text::reflect(Reflector& r) {
    r.field("text", text).field("color", color).field("fontSize", fontSize);
    r.field("fontStyle", fontStyle)
        .field("alignment", alignment)
        .field("wrap", wrap)
        .field("lineSpacing", lineSpacing)
        .field("raycastTarget", raycastTarget);
}

}  // namespace engine

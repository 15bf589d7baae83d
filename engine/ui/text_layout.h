#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Texture;

// Where text sits in its rectangle: upper, middle or lower, then left, centre or right.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// How a text is set: size in screen pixels, face, placement and line breaking.
struct TextStyle {
    int pixelSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Breaks lines between words (inside a word too long for a line) to stay inside the width.
    bool wrap = true;
    float lineSpacing = 1.0f;

    bool operator==(const TextStyle&) const = default;
};

// One character placed on screen, with where its pixels are in the atlas.
struct PlacedGlyph {
    char32_t codepoint = 0;
    int glyphIndex = 0;
    UiRect rect;  // empty for blanks
    Vector4 uv{0.0f};
};

// One line as laid out: its text, where it starts and its baseline (screen y).
struct TextLine {
    std::string text;  // without the blanks it was broken at
    float left = 0.0f;
    float width = 0.0f;
    float baseline = 0.0f;
    size_t firstGlyph = 0;
    size_t glyphCount = 0;
};

// One line's characters [from, to) of the decoded text.
struct LineSpan {
    size_t from;
    size_t to;
};

// A whole text laid out: every character in reading order, line by line. It holds its font,
// so the atlas stays while the layout does.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    std::shared_ptr<SizedFont> font;  // null when the font is unavailable
    Texture* atlas = nullptr;
    // The atlas's version the uvs were taken at; another means they moved.
    uint64_t atlasVersion = 0;

    bool current() const { return font != nullptr && font->atlas().version() == atlasVersion; }

    // Working buffers of the last layout, kept so laying out again reuses them.
    std::u32string decoded;
    std::vector<LineSpan> spans;
};

// Lays out UTF-8 text in a screen rectangle, pixel-aligned, with kerning.
TextLayout layoutText(std::string_view text, const UiRect& rect, const TextStyle& style);
// The same into `out`, reusing its buffers.
void layoutText(std::string_view text, const UiRect& rect, const TextStyle& style, TextLayout& out);

// Invalid bytes decode as U+FFFD.
std::u32string decodeUtf8(std::string_view text);
void decodeUtf8(std::string_view text, std::u32string& out);
std::string encodeUtf8(std::u32string_view text);
void encodeUtf8(std::u32string_view text, std::string& out);

}  // namespace engine

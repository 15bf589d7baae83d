/*
 * Turns UTF-8 text into glyph boxes on whole pixels. The text is decoded, its glyphs are loaded,
 * each paragraph is cut into spans that fit the width, and the spans are then placed line by line
 * by the alignment. Wrapping and placing measure with the same helper, so a line is as wide when
 * drawn as when it was broken. The decoder and encoder at the end convert between bytes and code
 * points.
 */
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int kTabSpaces = 4;

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Measures and places one font's glyphs along a line.
class LineMeasure {
public:
    explicit LineMeasure(SizedFont& font) : font_(font) {}

    // A tab is a fixed four spaces wide wherever it falls; there are no tab stops.
    float advance(char32_t c) {
        if (c == U'\t') {
            return font_.glyph(U' ').advance * kTabSpaces;
        }
        return font_.glyph(c).advance;
    }
    // A left character of 0 marks the start of a line, where there is nothing to kern against.
    float kern(char32_t left, char32_t right) {
        if (left == 0) {
            return 0.0f;
        }
        return font_.kerning(font_.glyph(left).index, font_.glyph(right).index);
    }
    // Width of [from, to) without trailing blanks.
    float width(const std::u32string& s, size_t from, size_t to) {
        while (to > from && isBlank(s[to - 1])) {
            --to;
        }
        float w = 0.0f;
        char32_t prev = 0;
        for (size_t i = from; i < to; ++i) {
            w += kern(prev, s[i]) + advance(s[i]);
            prev = s[i];
        }
        return w;
    }

private:
    SizedFont& font_;
};

// Greedy word wrap of one paragraph [from, to).
void wrapParagraph(const std::u32string& s, size_t from, size_t to, float maxWidth, bool wrap,
                   LineMeasure& m, std::vector<LineSpan>& out) {
    // `start` opens the current line and `wordStart` is the latest word after a blank on it, npos
    // if there is none. With glyphs 10 wide, no kerning and a width of 35, "aa bb" reaches 40 at
    // the first b, so [0, 3) is pushed and the pen restarts at 10. The blank stays in the span and
    // is trimmed when the line is placed.
    size_t start = from;
    size_t wordStart = std::u32string::npos;
    // The pen after [start, i]; at a non-blank that is the line's width so far.
    float pen = 0.0f;
    char32_t prev = 0;
    for (size_t i = from; i < to; ++i) {
        pen += m.kern(prev, s[i]) + m.advance(s[i]);
        prev = s[i];
        // Blanks move the pen but never break a line, so those at its end may hang past the width.
        if (isBlank(s[i])) {
            continue;
        }
        if (i > start && isBlank(s[i - 1])) {
            wordStart = i;
        }
        // This repeats because the word moved down may itself be too wide with this character
        // added. It stops once the line holds only this character, so a glyph wider than the
        // rectangle still gets a line.
        while (wrap && i > start && pen > maxWidth) {
            if (wordStart != std::u32string::npos && wordStart > start) {
                out.push_back({start, wordStart});
                start = wordStart;
            } else {
                // With no earlier word to break at, the line ends just before this character:
                // "abcd" at 10 each in a width of 25 gives "ab" and "cd".
                out.push_back({start, i});
                start = i;
            }
            wordStart = std::u32string::npos;
            // Measured afresh, since kerning against the character left on the previous line no
            // longer counts.
            pen = m.width(s, start, i + 1);
        }
    }
    // Pushed even when empty, so a blank paragraph takes up a line and the span list is never
    // empty.
    out.push_back({start, to});
}

// Returns the top of the text block. Content taller than the rectangle spills out at both ends
// when centred, and over the top when aligned to the bottom.
float verticalStart(TextAnchor a, const UiRect& rect, float contentHeight) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight:
            return rect.y;
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight:
            return rect.y + (rect.height - contentHeight) * 0.5f;
        default:
            return rect.bottom() - contentHeight;
    }
}

float horizontalStart(TextAnchor a, const UiRect& rect, float lineWidth) {
    // Relies on TextAnchor listing left, centre and right in that order for each row: MiddleRight
    // is 5, and 5 % 3 = 2 aligns right.
    switch (static_cast<int>(a) % 3) {
        case 0:
            return rect.x;
        case 1:
            return rect.x + (rect.width - lineWidth) * 0.5f;
        default:
            return rect.right() - lineWidth;
    }
}

}  // namespace

TextLayout layoutText(std::string_view text, const UiRect& rect, const TextStyle& style) {
    TextLayout layout;
    layoutText(text, rect, style, layout);
    return layout;
}

void layoutText(std::string_view text, const UiRect& rect, const TextStyle& style,
                TextLayout& layout) {
    layout.glyphs.clear();
    layout.atlas = nullptr;
    layout.atlasVersion = 0;
    layout.font = FontLibrary::font(style.fontStyle, style.pixelSize);
    SizedFont* font = layout.font.get();
    // Without a font the result has no glyphs or lines and a null atlas, and it never counts as
    // current.
    if (font == nullptr) {
        layout.lines.clear();
        return;
    }
    std::u32string& s = layout.decoded;
    decodeUtf8(text, s);
    // A CR LF pair thus breaks the line once, at the LF.
    std::erase(s, U'\r');
    // Rasterise everything first: a new glyph may grow the atlas, moving every uv.
    for (char32_t c : s) {
        if (c != U'\n') {
            font->glyph(c);
        }
    }
    LineMeasure m(*font);
    std::vector<LineSpan>& spans = layout.spans;
    spans.clear();
    size_t from = 0;
    // A final newline adds an empty line: "a\n" gives the spans [0, 1) and [2, 2).
    while (true) {
        const size_t nl = s.find(U'\n', from);
        const size_t to = nl == std::u32string::npos ? s.size() : nl;
        wrapParagraph(s, from, to, rect.width, style.wrap, m, spans);
        if (nl == std::u32string::npos) {
            break;
        }
        from = nl + 1;
    }

    // Rounded so that baselines stay on whole pixels down the block. The height counts one line
    // step fewer than there are lines: ascent 15, descent 5 and a step of 25 make 70 for three
    // lines.
    const float lineHeight = std::round(font->lineHeight() * style.lineSpacing);
    const float contentHeight =
        font->ascent() + font->descent() + lineHeight * static_cast<float>(spans.size() - 1);
    float baseline =
        std::round(verticalStart(style.alignment, rect, contentHeight) + font->ascent());
    // Read after the glyphs are loaded, so the version matches the uvs stored below.
    layout.atlas = font->texture();
    layout.atlasVersion = font->atlas().version();
    // Lines are rewritten in place so a relaid label keeps its buffers.
    layout.lines.resize(spans.size());
    for (size_t li = 0; li < spans.size(); ++li) {
        const LineSpan& span = spans[li];
        // The trimmed end serves the line's text, width and glyphs alike, so trailing blanks do
        // not shift centred or right-aligned text.
        size_t end = span.to;
        while (end > span.from && isBlank(s[end - 1])) {
            --end;
        }
        TextLine& line = layout.lines[li];
        encodeUtf8(std::u32string_view(s).substr(span.from, end - span.from), line.text);
        line.width = m.width(s, span.from, end);
        line.left = std::round(horizontalStart(style.alignment, rect, line.width));
        line.baseline = baseline;
        line.firstGlyph = layout.glyphs.size();
        float pen = line.left;
        char32_t prev = 0;
        for (size_t i = span.from; i < end; ++i) {
            const char32_t c = s[i];
            pen += m.kern(prev, c);
            const Glyph& g = font->glyph(c);
            PlacedGlyph placed;
            placed.codepoint = c;
            placed.glyphIndex = g.index;
            // Only the box is rounded; the pen keeps its fraction, so rounding errors do not add
            // up along the line.
            if (g.width > 0 && !isBlank(c)) {
                // The box at this size; the bitmap comes from the bucket's atlas.
                placed.rect = {std::round(pen) + static_cast<float>(g.left),
                               baseline + static_cast<float>(g.top), static_cast<float>(g.width),
                               static_cast<float>(g.height)};
                placed.uv = font->uv(g);
            }
            // Blanks are stored too, so a line's glyph count equals its number of characters.
            layout.glyphs.push_back(placed);
            pen += m.advance(c);
            prev = c;
        }
        line.glyphCount = layout.glyphs.size() - line.firstGlyph;
        baseline += lineHeight;
    }
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    decodeUtf8(text, out);
    return out;
}

void decodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    // A code point takes at least one byte, so this is enough room.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // The lead byte gives the number of bytes that follow and the top bits of the value. E2 82
        // AC starts as 2 with two to follow, then becomes 0x82 and finally 0x20AC.
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Checks that the last byte needed is inside the text before any of them is read.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused.
        if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still found. A text ending in E2 82 gives two replacements.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    encodeUtf8(text, out);
    return out;
}

// Picks the shortest form for each value, so 0x20AC becomes E2 82 AC. It expects values up to
// 0x10FFFF, which is what decodeUtf8 yields.
void encodeUtf8(std::u32string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

}  // namespace engine

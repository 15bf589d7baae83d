/*
 * Checks text on its way from bytes to placed glyphs: UTF-8 decoding, line breaking, alignment,
 * the atlas textures the glyphs are drawn from, and the choice of font file. Most tests call
 * layoutText directly and compare its lines and glyphs with the atlas's own measures. FontLibrary
 * is shared by all the tests, so those that count atlases or change the font setting clear it
 * first. The last test draws through a canvas to show that the atlas size follows the canvas
 * scale.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

// How much ink the texture holds under a uv rectangle (bottom-left xy, top-right zw).
int inkUnder(const Texture2D& t, const Vector4& uv) {
    // Counts texels with any alpha at all, so a faint edge weighs as much as a solid one.
    int ink = 0;
    // Rounds outwards so that partly covered texels count: on a texture 100 wide, uv 0.105 to
    // 0.198 gives 10 and 20, and the loop reads texels 10 to 19.
    const int x0 = static_cast<int>(std::floor(uv.x * static_cast<float>(t.width())));
    const int x1 = static_cast<int>(std::ceil(uv.z * static_cast<float>(t.width())));
    const int y0 = static_cast<int>(std::floor(uv.y * static_cast<float>(t.height())));
    const int y1 = static_cast<int>(std::ceil(uv.w * static_cast<float>(t.height())));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ink += t.getPixel(x, y).a > 0.0f ? 1 : 0;
        }
    }
    return ink;
}

// Puts the lines back together with whatever the break took out, so a test can show that wrapping
// lost no text.
std::string joined(const TextLayout& layout, const char* separator) {
    std::string out;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        out += (i == 0 ? "" : separator) + layout.lines[i].text;
    }
    return out;
}

TEST(Utf8Test, DecodesCharactersAndReplacesWhatIsNotOne) {
    struct Case {
        const char* bytes;
        std::u32string expected;
    };
    // In the bad inputs each rejected byte gives one replacement character: two for the overlong
    // form, three for the surrogate. The last literal is split because the b would otherwise be
    // read as another hex digit of \xFF.
    const Case cases[] = {
        {"$5", U"$5"},
        {"\xC3\x97", U"\u00D7"},      // ×
        {"\xE2\x82\xAC", U"\u20AC"},  // €
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\xC3", U"a\uFFFD"},                    // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::u32string decoded = decodeUtf8(c.bytes);
        EXPECT_EQ(decoded, c.expected);
        // A replaced byte cannot be recovered, since U+FFFD encodes to bytes of its own, so the
        // round trip is checked for clean input alone.
        if (decoded.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(encodeUtf8(decoded), c.bytes);
        }
    }
}

TEST(TextLayoutTest, MultiplicationSignAndDollarDrawFromTheAtlas) {
    const TextLayout layout = layoutText("2 \xC3\x97 $5", {0, 0, 400, 100}, TextStyle{});
    ASSERT_NE(layout.atlas, nullptr);
    // Seven bytes but six characters, as the sign takes two bytes. Spaces have entries too, which
    // puts the sign at index 2 and the dollar at 4.
    ASSERT_EQ(layout.glyphs.size(), 6u);
    EXPECT_EQ(layout.glyphs[2].codepoint, U'\u00D7');
    EXPECT_EQ(layout.glyphs[4].codepoint, U'$');
    for (const PlacedGlyph& g : layout.glyphs) {
        SCOPED_TRACE(static_cast<int>(g.codepoint));
        // Index 0 is the glyph a font shows for characters it lacks.
        EXPECT_NE(g.glyphIndex, 0) << "the font has every one of these";
        // A space keeps its place in the list but has nothing to draw, so there is no ink to look
        // for.
        if (g.codepoint == U' ') {
            EXPECT_EQ(g.rect.width, 0.0f);
            continue;
        }
        EXPECT_GT(g.rect.width, 0.0f);
        EXPECT_GT(inkUnder(*layout.atlas, g.uv), 0) << "the uv rectangle holds the glyph";
    }
    // Each glyph starts right of the one before.
    EXPECT_LT(layout.glyphs[0].rect.x, layout.glyphs[2].rect.x);
    EXPECT_LT(layout.glyphs[2].rect.x, layout.glyphs[4].rect.x);
}

TEST(TextLayoutTest, GlyphsKeepTheirPixelsWhenTheAtlasGrows) {
    TextStyle style;
    style.pixelSize = 48;
    GlyphAtlas* atlas = FontLibrary::atlas(FontStyle::Normal, style.pixelSize);
    ASSERT_NE(atlas, nullptr);
    // Kept for comparing addresses and never read through, as growing replaces the texture.
    const Texture2D* before = atlas->texture().get();
    std::u32string many;
    // With the loop below this makes 128 + 64 = 192 characters, enough at 48 pixels to outgrow the
    // first texture.
    for (char32_t c = 0x100; c < 0x180; ++c) {
        many += c;
    }
    for (char32_t c = 0x410; c < 0x450; ++c) {
        many += c;
    }
    // The A goes last so that it can be picked up as the final glyph.
    const TextLayout layout = layoutText(encodeUtf8(many) + "A", {0, 0, 4000, 4000}, style);
    ASSERT_NE(layout.atlas, before) << "the extra glyphs need a taller atlas";
    const PlacedGlyph& a = layout.glyphs.back();
    ASSERT_EQ(a.codepoint, U'A');
    EXPECT_GT(inkUnder(*layout.atlas, a.uv), 0);
    // A uv is a fraction of the texture's size, so it changes when the atlas gets taller. The
    // layout must hold values for the final texture; ones taken before the growth would point at
    // the wrong rows.
    EXPECT_EQ(a.uv, atlas->uv(atlas->glyph(U'A')));
}

TEST(TextLayoutTest, WrappingKeepsLinesInsideTheWidth) {
    struct Case {
        const char* text;
        float width;
        bool wrap;
        const char* separator;  // what joins the lines back into the text
        size_t minLines;
    };
    // The line counts are lower bounds, because the exact breaks depend on the font's widths.
    const Case cases[] = {
        {"the quick brown fox jumps over the lazy dog", 200, true, " ", 3},
        {"Supercalifragilistic", 100, true, "", 3},  // too long for a line: broken inside
        {"a\nb c", 1000, true, "\n", 2},
        {"the quick brown fox jumps over the lazy dog", 200, false, " ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The left edge is not at zero, so a line placed without regard to the rectangle would
        // fail the check on left.
        const UiRect rect{50, 0, c.width, 300};
        TextStyle style;
        style.wrap = c.wrap;
        const TextLayout layout = layoutText(c.text, rect, style);
        EXPECT_EQ(joined(layout, c.separator), c.text);
        EXPECT_GE(layout.lines.size(), c.minLines);
        for (const TextLine& line : layout.lines) {
            SCOPED_TRACE(line.text);
            EXPECT_FALSE(line.text.empty());
            if (c.wrap) {
                EXPECT_LE(line.width, c.width);
                EXPECT_GE(line.left, rect.x);
            }
        }
        if (!c.wrap) {
            ASSERT_EQ(layout.lines.size(), 1u);
            // Running past the edge proves that 200 really is too narrow for this text, so the
            // single line comes from wrap being off.
            EXPECT_GT(layout.lines[0].width, c.width);
        }
        // Screen y grows downwards, so each later line has a larger baseline.
        for (size_t i = 1; i < layout.lines.size(); ++i) {
            EXPECT_GT(layout.lines[i].baseline, layout.lines[i - 1].baseline);
        }
    }
}

TEST(TextLayoutTest, AlignmentPlacesTheTextInItsRectangle) {
    const UiRect rect{100, 50, 400, 200};
    GlyphAtlas* atlas = FontLibrary::atlas(FontStyle::Normal, 28);
    ASSERT_NE(atlas, nullptr);
    // The height of a single line, which is all the text here has.
    const float height = atlas->ascent() + atlas->descent();
    // The nine anchors run row by row: a % 3 picks left, centre or right and a / 3 picks top,
    // middle or bottom. Anchor 5, for example, is column 2 and row 1: right edge, middle height.
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        TextStyle style;
        style.alignment = static_cast<TextAnchor>(a);
        const TextLayout layout = layoutText("Hi", rect, style);
        ASSERT_EQ(layout.lines.size(), 1u);
        const TextLine& line = layout.lines[0];
        const float expectedLeft[] = {rect.x, rect.x + (rect.width - line.width) / 2,
                                      rect.right() - line.width};
        const float expectedTop[] = {rect.y, rect.y + (rect.height - height) / 2,
                                     rect.bottom() - height};
        // The layout rounds to whole pixels, so it may be off the exact position by a fraction.
        EXPECT_NEAR(line.left, expectedLeft[a % 3], 1.0f);
        EXPECT_NEAR(line.baseline - atlas->ascent(), expectedTop[a / 3], 1.0f);
        // Pixel-aligned, so glyphs stay sharp.
        EXPECT_EQ(line.left, std::round(line.left));
        EXPECT_EQ(layout.glyphs[0].rect.y, std::round(layout.glyphs[0].rect.y));
    }
}

TEST(FontLibraryTest, FontFilesComeFromTheAssetSettingAndFailOnce) {
    // The process id keeps test programs running at the same time out of each other's folders.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ui-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts" / "fonts.json") << R"({"regular": "missing.ttf"})";
    Assets::setRoot(dir);
    // Cleared after the root has changed, so the setting is read from the new folder and not
    // answered from what was loaded before.
    FontLibrary::clear();
    Log::setStderrEnabled(false);
    Log::clearCapture();

    // The path is returned although no such file exists; the failure shows when the font is needed
    // for a layout. Bold is not in the setting, so it gets the default file.
    EXPECT_EQ(FontLibrary::fontFile(FontStyle::Normal), dir / "fonts" / "missing.ttf");
    EXPECT_EQ(FontLibrary::fontFile(FontStyle::Bold),
              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // Two layouts stand for two frames: the second must also come back empty without logging the
    // error again.
    for (int i = 0; i < 2; ++i) {
        const TextLayout layout = layoutText("Hi", {0, 0, 100, 40}, TextStyle{});
        EXPECT_EQ(layout.atlas, nullptr);
        EXPECT_TRUE(layout.glyphs.empty());
    }
    EXPECT_EQ(Log::count("missing.ttf"), 1u) << "one error, not one per frame";

    Log::setStderrEnabled(true);
    Assets::setRoot(SLOPESTER_ASSET_DIR);
    // Forgets the missing font, so that later tests load from the restored root.
    FontLibrary::clear();
    std::filesystem::remove_all(dir);
}

using TextAtlasTest = UiTest;

TEST_F(TextAtlasTest, AtlasIsBuiltOncePerFontSizeAndStyle) {
    FontLibrary::clear();
    layoutText("Score", {0, 0, 300, 50}, TextStyle{});
    const TextLayout second = layoutText("$ 400", {0, 0, 300, 50}, TextStyle{});
    // Two different texts of the same size and style share one atlas.
    EXPECT_EQ(FontLibrary::atlasCount(), 1u);
    EXPECT_EQ(second.atlas, FontLibrary::atlas(FontStyle::Normal, 28)->texture().get());

    // A 28-point label on a 1.5x canvas draws from the 42-pixel atlas, every frame the same one.
    Screen::setSize(2560, 1080);
    GameObject* canvas = makeCanvas();
    auto* label = place("Label", canvas, {0.5f, 0.5f}, {0, 0}, {300, 60})->addComponent<Text>();
    label->text = "x2";
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<UiQuad> quads = UiFrame::capture().quads();
        // One quad for each character of the label.
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].texture, FontLibrary::atlas(FontStyle::Normal, 42)->texture().get());
        EXPECT_EQ(quads[0].color, label->color);
    }
    // The 28-pixel atlas from the direct layouts and the 42-pixel one (28 x 1.5); the second frame
    // added none.
    EXPECT_EQ(FontLibrary::atlasCount(), 2u);
    label->fontStyle = FontStyle::Bold;
    // Called for its effect: making the quads builds the bold atlas, and the result is dropped.
    UiFrame::capture().quads();
    EXPECT_EQ(FontLibrary::atlasCount(), 3u);
}

}  // namespace
}  // namespace engine::ui_test

/*
 * Checks text on its way from UTF-8 bytes to quads: decoding, line layout, the glyph atlases
 * shared through FontLibrary, and the label component that keeps its layout between frames. The
 * plain tests call layoutText directly, while the fixture tests put labels on a canvas and capture
 * a UiFrame to make them lay out. FontLibrary is shared by the whole process, so tests that count
 * atlases clear it first, and the test that swaps the font files restores the asset root
 * afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

// How much ink the atlas holds under a uv rectangle (bottom-left xy, top-right zw; atlas rows
// run down with v).
int inkUnder(const GlyphAtlas& atlas, const Vector4& uv) {
    // One byte per texel, row after row, so texel (x, y) sits at y * width + x.
    const std::vector<uint8_t> image = atlas.image();
    const auto w = static_cast<float>(atlas.width());
    const auto h = static_cast<float>(atlas.height());
    int ink = 0;
    // Rounding outwards takes in partly covered texels: a span of 10.4 to 18.6 visits columns 10
    // to 18.
    const int x0 = static_cast<int>(std::floor(uv.x * w));
    const int x1 = static_cast<int>(std::ceil(uv.z * w));
    // With rows running down, the bottom edge has the larger v, so the two are sorted before they
    // become a row range.
    const int y0 = static_cast<int>(std::floor(std::min(uv.y, uv.w) * h));
    const int y1 = static_cast<int>(std::ceil(std::max(uv.y, uv.w) * h));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ink += image[static_cast<size_t>(y * atlas.width() + x)] > 0 ? 1 : 0;
        }
    }
    return ink;
}

// Puts the lines back together so a test can compare them with its input. Wrapping drops the space
// or newline it breaks at, and the separator stands in for it; a word broken inside loses nothing
// and needs an empty one.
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
    // Bad bytes are replaced one at a time, so the three-byte surrogate becomes three replacement
    // characters and the overlong slash two. The last case splits its literal because \xFFb would
    // be read as one hex escape.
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
        // Input that had bad bytes cannot make the round trip, since U+FFFD encodes as three bytes
        // of its own and not as the ones it replaced.
        if (decoded.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(encodeUtf8(decoded), c.bytes);
        }
    }
}

TEST(TextLayoutTest, MultiplicationSignAndDollarDrawFromTheAtlas) {
    const TextLayout layout = layoutText("2 \xC3\x97 $5", {0, 0, 400, 100}, TextStyle{});
    ASSERT_NE(layout.atlas, nullptr);
    // Six characters from seven bytes, as the multiplication sign takes two. Spaces get an entry
    // as well, which puts the sign at index 2 and the dollar at 4.
    ASSERT_EQ(layout.glyphs.size(), 6u);
    EXPECT_EQ(layout.glyphs[2].codepoint, U'\u00D7');
    EXPECT_EQ(layout.glyphs[4].codepoint, U'$');
    for (const PlacedGlyph& g : layout.glyphs) {
        SCOPED_TRACE(static_cast<int>(g.codepoint));
        // Index 0 is the font's missing-glyph shape, which can have ink of its own and so could
        // slip past the ink check below.
        EXPECT_NE(g.glyphIndex, 0) << "the font has every one of these";
        if (g.codepoint == U' ') {
            EXPECT_EQ(g.rect.width, 0.0f);
            continue;
        }
        EXPECT_GT(g.rect.width, 0.0f);
        EXPECT_GT(inkUnder(layout.font->atlas(), g.uv), 0) << "the uv rectangle holds the glyph";
    }
    // Each glyph starts right of the one before.
    EXPECT_LT(layout.glyphs[0].rect.x, layout.glyphs[2].rect.x);
    EXPECT_LT(layout.glyphs[2].rect.x, layout.glyphs[4].rect.x);
}

TEST(TextLayoutTest, GlyphsKeepTheirPixelsWhenTheAtlasGrows) {
    TextStyle style;
    style.pixelSize = 48;
    const TextLayout first = layoutText("A", {0, 0, 4000, 4000}, style);
    ASSERT_TRUE(first.current());
    GlyphAtlas& atlas = first.font->atlas();
    // Copied now, because atlas is a reference to the live object and its height changes when the
    // layout below adds glyphs.
    const int heightBefore = atlas.height();
    std::u32string many;
    // 128 characters here and 64 in the next loop make 192 new glyphs at 48 px. The A appended
    // after them is the last glyph, which is how the end of the test finds it.
    for (char32_t c = 0x100; c < 0x180; ++c) {
        many += c;
    }
    for (char32_t c = 0x410; c < 0x450; ++c) {
        many += c;
    }
    const TextLayout layout = layoutText(encodeUtf8(many) + "A", {0, 0, 4000, 4000}, style);
    ASSERT_GT(atlas.height(), heightBefore) << "the extra glyphs need a taller atlas";
    EXPECT_EQ(layout.atlas, first.atlas) << "the same texture, made again taller";
    // A uv is a fraction of the atlas height, so growth moves it even when the pixels stay put:
    // row 64 is at 0.25 of a height of 256 but at 0.125 of 512. A layout made earlier has to
    // report that it is out of date.
    EXPECT_FALSE(first.current()) << "the first layout's uvs moved";
    EXPECT_TRUE(layout.current());
    const PlacedGlyph& a = layout.glyphs.back();
    ASSERT_EQ(a.codepoint, U'A');
    EXPECT_GT(inkUnder(atlas, a.uv), 0);
    EXPECT_EQ(a.uv, layout.font->uv(layout.font->glyph(U'A')));
}

TEST(TextLayoutTest, WrappingKeepsLinesInsideTheWidth) {
    struct Case {
        const char* text;
        float width;
        bool wrap;
        const char* separator;  // what joins the lines back into the text
        // A lower bound, since the exact number of lines depends on the font's widths.
        size_t minLines;
    };
    const Case cases[] = {
        {"the quick brown fox jumps over the lazy dog", 200, true, " ", 3},
        {"Supercalifragilistic", 100, true, "", 3},  // too long for a line: broken inside
        {"a\nb c", 1000, true, "\n", 2},
        {"the quick brown fox jumps over the lazy dog", 200, false, " ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The rectangle starts at x 50, so a line placed without regard to it, at 0, would fail
        // the left-edge check.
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
        // Without wrapping the text stays on one line and is allowed to run past the rectangle;
        // the sentence has to be wider than 200 for this case to show it.
        if (!c.wrap) {
            ASSERT_EQ(layout.lines.size(), 1u);
            EXPECT_GT(layout.lines[0].width, c.width);
        }
        // Baselines grow downwards, so a later line has the larger value.
        for (size_t i = 1; i < layout.lines.size(); ++i) {
            EXPECT_GT(layout.lines[i].baseline, layout.lines[i - 1].baseline);
        }
    }
}

TEST(TextLayoutTest, AlignmentPlacesTheTextInItsRectangle) {
    const UiRect rect{100, 50, 400, 200};
    // The layouts below leave pixelSize at its default, so these metrics fit them only while that
    // default is 28.
    const std::shared_ptr<SizedFont> font = FontLibrary::font(FontStyle::Normal, 28);
    ASSERT_NE(font, nullptr);
    const float height = font->ascent() + font->descent();
    // The nine anchors run row by row: a % 3 picks left, centre or right and a / 3 picks top,
    // middle or bottom. For example 5 gives column 2 and row 1, the right edge at middle height.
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
        // One pixel of slack leaves room for the rounding to whole pixels that is checked below.
        EXPECT_NEAR(line.left, expectedLeft[a % 3], 1.0f);
        EXPECT_NEAR(line.baseline - font->ascent(), expectedTop[a / 3], 1.0f);
        // Pixel-aligned, so glyphs stay sharp.
        EXPECT_EQ(line.left, std::round(line.left));
        EXPECT_EQ(layout.glyphs[0].rect.y, std::round(layout.glyphs[0].rect.y));
    }
}

TEST(FontLibraryTest, FontFilesComeFromTheAssetSettingAndFailOnce) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ui-fonts-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    std::filesystem::create_directories(dir / "fonts");
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the library looks for them. They name a regular font alone, which leaves bold to the system
    // font.
    std::ofstream(dir / "fonts" / "fonts.json") << R"({"regular": "missing.ttf"})";
    Assets::setRoot(dir);
    // Fonts loaded under the previous root must go, or the layouts below could still be served
    // from them and never meet the missing file.
    FontLibrary::clear();
    Log::setStderrEnabled(false);
    Log::clearCapture();

    EXPECT_EQ(FontLibrary::fontFile(FontStyle::Normal), dir / "fonts" / "missing.ttf");
    EXPECT_EQ(FontLibrary::fontFile(FontStyle::Bold),
              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // The second round asks for the same missing font again. It must come back just as empty but
    // add no second error to the log.
    for (int i = 0; i < 2; ++i) {
        const TextLayout layout = layoutText("Hi", {0, 0, 100, 40}, TextStyle{});
        EXPECT_EQ(layout.atlas, nullptr);
        EXPECT_TRUE(layout.glyphs.empty());
    }
    EXPECT_EQ(Log::count("missing.ttf"), 1u) << "one error, not one per frame";

    // These settings outlive the test, and later tests need the real fonts. The checks above are
    // EXPECTs, so a failing one does not skip this restore.
    Log::setStderrEnabled(true);
    Assets::setRoot(SLOPESTER_ASSET_DIR);
    FontLibrary::clear();
    std::filesystem::remove_all(dir);
}

class TextAtlasTest : public UiTest {
protected:
    // Makes a label at the centre of the canvas. Nothing is laid out yet; that waits for a frame
    // capture or a direct call to layout.
    static Text* label(GameObject* canvas, const std::string& name, const std::string& text,
                       int fontSize, Vector2 size = {600, 80}) {
        auto* t = place(name, canvas, {0.5f, 0.5f}, {0, 0}, size)->addComponent<Text>();
        t->text = text;
        t->fontSize = fontSize;
        return t;
    }
};

TEST_F(TextAtlasTest, NearbySizesShareOneAtlasAndEachKeepsItsOwnMetrics) {
    FontLibrary::clear();
    GameObject* canvas = makeCanvas();
    Text* small = label(canvas, "Small", "Wx", 26);
    Text* exact = label(canvas, "Exact", "Wx", 28);
    const std::vector<UiQuad> quads = UiFrame::capture().quads();
    // Two glyphs per label in canvas order: 0 and 1 belong to Small, 2 and 3 to Exact. Quads 0 and
    // 2 are therefore both the W.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(FontLibrary::atlasCount(), 1u) << "26 px draws from the 28 px atlas";
    EXPECT_EQ(quads[0].texture, quads[2].texture);
    EXPECT_EQ(quads[0].uv, quads[2].uv) << "the same bitmap for the same glyph";
    // Boxes and advances are the text's own size, not the atlas's.
    EXPECT_LT(quads[0].rect.width, quads[2].rect.width);
    EXPECT_LT(small->layout(quads[0].rect, 1.0f).lines[0].width,
              exact->layout(quads[2].rect, 1.0f).lines[0].width);

    // On a 1.5x canvas they are 39 and 42 px: the 40 and 48 px buckets, and the 28 px atlas
    // goes with its last text.
    Screen::setSize(1920, 1080);
    const Texture* regular = UiFrame::capture().quads()[2].texture;
    EXPECT_EQ(FontLibrary::atlasCount(), 2u);
    exact->fontStyle = FontStyle::Bold;
    EXPECT_NE(UiFrame::capture().quads()[2].texture, regular) << "bold is another face";
    // The bold atlas takes the place of the regular one that Exact gave up, while Small keeps its
    // own, so the count stays at two.
    EXPECT_EQ(FontLibrary::atlasCount(), 2u);
}

TEST_F(TextAtlasTest, AnAtlasIsFreedWithTheLastTextUsingIt) {
    FontLibrary::clear();
    GameObject* canvas = makeCanvas();
    Text* a = label(canvas, "A", "Score", 40);
    Text* b = label(canvas, "B", "$ 400", 40);
    // The quads are thrown away; asking for them is what makes the labels lay out and take hold of
    // their atlas.
    UiFrame::capture().quads();
    ASSERT_EQ(FontLibrary::atlasCount(), 1u);
    destroyImmediate(&a->gameObject());
    UiFrame::capture().quads();
    EXPECT_EQ(FontLibrary::atlasCount(), 1u) << "the other label still draws from it";
    // Setting the size does not touch the atlas by itself. The capture that follows lays the label
    // out at 96 px, and its old layout lets go of the 40 px atlas.
    b->fontSize = 96;
    UiFrame::capture().quads();
    EXPECT_EQ(FontLibrary::atlasCount(), 1u) << "only the 96 px one is left";
    destroyImmediate(&b->gameObject());
    // No capture comes between the destruction and this count, so destroying the last label is
    // itself enough to free the atlas.
    EXPECT_EQ(FontLibrary::atlasCount(), 0u);
}

TEST_F(TextAtlasTest, ALabelIsLaidOutAgainOnlyWhenSomethingItDependsOnChanges) {
    FontLibrary::clear();
    GameObject* canvas = makeCanvas();
    Text* t = label(canvas, "Label", "Speed 10", 30);
    auto* rt = t->gameObject().getComponent<RectTransform>();
    // Starts empty, so it adds no glyphs until the last case fills it.
    Text* other = label(canvas, "Other", "", 30);
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool laidOutAgain;
    };
    // The cases run in order on one label and build on each other: setting "Speed 11" a second
    // time is a non-change only because the case before it already did so.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the colour",
         [&] {
             t->color = {1, 0, 0, 1};
         },
         false},
        {"the text", [&] { t->text = "Speed 11"; }, true},
        {"the same text again", [&] { t->text = "Speed 11"; }, false},
        {"the size", [&] { t->fontSize = 32; }, true},
        {"the rectangle",
         [&] {
             rt->sizeDelta = {500, 80};
         },
         true},
        {"the alignment", [&] { t->alignment = TextAnchor::MiddleCenter; }, true},
        {"the screen", [] { Screen::setSize(1600, 900); }, true},
        {"another label's glyphs grow the shared atlas",
         [&] {
             std::string many;
             // 336 characters, given the same font size as the first label below so that they land
             // in the atlas it draws from.
             for (char32_t c = 0x100; c < 0x250; ++c) {
                 many += encodeUtf8(std::u32string(1, c));
             }
             other->text = many;
             other->fontSize = t->fontSize;
             other->gameObject().getComponent<RectTransform>()->sizeDelta = {4000, 4000};
             // This capture makes the atlas grow before the one the loop takes. The first label
             // must then notice that its uvs are stale, although nothing about the label itself
             // was changed.
             UiFrame::capture().quads();
         },
         true},
    };
    // The first layout happens here, outside the count, so the case that changes nothing can
    // expect zero.
    UiFrame::capture().quads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const size_t before = t->layoutCount();
        c.apply();
        const std::vector<UiQuad> quads = UiFrame::capture().quads();
        EXPECT_EQ(t->layoutCount() - before, c.laidOutAgain ? 1u : 0u);
        // Whatever was kept still matches a fresh layout.
        const UiFrame frame = UiFrame::capture();
        const UiRect rect = frame.find(t->gameObject())->rect;
        TextStyle style;
        // Glyphs are made at screen size: on the 1600x900 screen the scale is 1.25, so a font size
        // of 32 becomes 40 px.
        style.pixelSize =
            static_cast<int>(std::lround(static_cast<float>(t->fontSize) * frame.scale(0)));
        style.alignment = t->alignment;
        const TextLayout fresh = layoutText(t->text, rect, style);
        const TextLayout& kept = t->layout(rect, frame.scale(0));
        ASSERT_EQ(kept.glyphs.size(), fresh.glyphs.size());
        for (size_t i = 0; i < kept.glyphs.size(); ++i) {
            EXPECT_EQ(kept.glyphs[i].rect, fresh.glyphs[i].rect);
            EXPECT_EQ(kept.glyphs[i].uv, fresh.glyphs[i].uv);
        }
        // The first label comes before the other on the canvas, so the front quad is one of its
        // glyphs. This is how the colour case shows that a new colour reaches the quads without a
        // new layout.
        EXPECT_EQ(quads.front().color, t->color);
    }
}

}  // namespace
}  // namespace engine::ui_test

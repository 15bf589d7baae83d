#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "engine/math/math.h"
#include "engine/ui/glyph_atlas.h"

namespace engine {

class Texture;
struct FontFace;

// The UI font's faces.
enum class FontStyle { Normal, Bold };

// One glyph at one font size: how far it moves the pen, and where its pixels are.
struct Glyph {
    int index = 0;         // the font's glyph index; 0 is the font's box for missing characters
    float advance = 0.0f;  // pixels
    // The bitmap's box at this size, top-left relative to the pen on the baseline, y down.
    // Empty when nothing is drawn.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Where the bitmap lies in the atlas, drawn at the atlas's (bucket) size.
    AtlasSlot slot;
};

// One font at one pixel size: metrics and kerning exactly at that size, bitmaps from the shared
// atlas of the size bucket it rounds up to (drawn into this size's boxes).
class SizedFont {
public:
    SizedFont(std::shared_ptr<const FontFace> face, int pixelSize,
              std::shared_ptr<GlyphAtlas> atlas);
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    int pixelSize() const { return pixelSize_; }
    // Pixels above and below (positive) the baseline, and from one baseline to the next.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return ascent_ + descent_ + lineGap_; }

    const Glyph& glyph(char32_t codepoint);
    float kerning(int leftGlyph, int rightGlyph) const;
    // The glyph's texture coordinates in the atlas as it is now: bottom-left (x, y), top-right
    // (z, w). They move when the atlas grows (see GlyphAtlas::version).
    Vector4 uv(const Glyph& g) const { return atlas_->uv(g.slot); }
    Texture* texture() const { return atlas_->texture(); }
    GlyphAtlas& atlas() const { return *atlas_; }

private:
    std::shared_ptr<const FontFace> face_;
    std::shared_ptr<GlyphAtlas> atlas_;
    int pixelSize_;
    float scale_;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
    float lineGap_ = 0.0f;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// The fonts text is drawn with. Sizes and atlases are shared while something holds them (a
// text's layout) and freed with the last holder; atlases come in a few size buckets, so texts
// of nearby sizes share one.
class FontLibrary {
public:
    // Null (with one engine error) when the style's font file cannot be read.
    static std::shared_ptr<SizedFont> font(FontStyle style, int pixelSize);
    // The atlas size a pixel size draws from: the smallest bucket at least as large.
    static int atlasPixelSize(int pixelSize);
    // Atlases alive now.
    static size_t atlasCount();

    // A style's font file: the one set here, else "regular" or "bold" of assets/fonts/fonts.json
    // (relative paths from that folder), else DejaVu Sans from the system's fonts.
    static void setFontFile(FontStyle style, std::filesystem::path file);
    static std::filesystem::path fontFile(FontStyle style);
    // Forgets every font and setting; sizes still held keep working until let go.
    static void clear();
};

}  // namespace engine

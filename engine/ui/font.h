#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class Texture2D;
struct FontFace;

// The UI font's faces.
enum class FontStyle { Normal, Bold };

// One rasterised glyph: how far it moves the pen, and where its pixels are.
struct Glyph {
    int index = 0;         // the font's glyph index; 0 is the font's box for missing characters
    float advance = 0.0f;  // pixels
    // The bitmap's top-left relative to the pen on the baseline, y down.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // The bitmap's top-left in the atlas, y down.
    int atlasX = 0;
    int atlasY = 0;
};

// One font at one pixel size: its metrics, kerning and a texture of the glyphs asked for so far
// (white, coverage in alpha). Printable ASCII is rasterised up front, anything else on first use.
class GlyphAtlas {
public:
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    int pixelSize() const { return pixelSize_; }
    // Pixels above and below (positive) the baseline, and from one baseline to the next.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return ascent_ + descent_ + lineGap_; }

    const Glyph& glyph(char32_t codepoint);
    float kerning(int leftGlyph, int rightGlyph) const;
    // The glyph's texture coordinates in the current texture: bottom-left (x, y), top-right (z, w).
    Vector4 uv(const Glyph& g) const;
    // Replaced by a taller one when the glyphs outgrow it.
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    // Coverage 0..255 at an atlas pixel (y down).
    uint8_t coverage(int x, int y) const;

private:
    friend class FontLibrary;
    GlyphAtlas(const FontFace& face, int pixelSize, std::string name);
    bool reserve(int width, int height, int& x, int& y);
    void grow();
    void upload(int x, int y, int width, int height);

    const FontFace& face_;
    std::string name_;
    int pixelSize_;
    float scale_;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
    float lineGap_ = 0.0f;
    std::unordered_map<char32_t, Glyph> glyphs_;
    int width_;
    int height_;
    std::vector<uint8_t> coverage_;
    int penX_ = 1;
    int penY_ = 1;
    int shelfHeight_ = 0;
    bool full_ = false;
    std::shared_ptr<Texture2D> texture_;
};

// The fonts text is drawn with and their atlases, one per style and pixel size, each built once
// and kept for the process.
class FontLibrary {
public:
    // Null (with one engine error) when the style's font file cannot be read.
    static GlyphAtlas* atlas(FontStyle style, int pixelSize);
    // Atlases built so far.
    static size_t atlasCount();

    // A style's font file: the one set here, else "regular" or "bold" of assets/fonts/fonts.json
    // (relative paths from that folder), else DejaVu Sans from the system's fonts.
    static void setFontFile(FontStyle style, std::filesystem::path file);
    static std::filesystem::path fontFile(FontStyle style);
    // Forgets every font, atlas and setting.
    static void clear();
};

}  // namespace engine

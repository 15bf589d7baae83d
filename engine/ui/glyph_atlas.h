#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/assets/texture.h"

namespace engine {

struct FontFace;
class GlyphAtlas;

// Where one glyph's bitmap lies in its atlas (y down), and where it sits against the pen on the
// baseline at the atlas's pixel size. Empty for blanks, and for glyphs a full atlas cannot take.
struct AtlasSlot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
};

// An atlas's texture: one byte of coverage a texel on the device (sampled as white with it as
// alpha) and nothing kept on the CPU. The atlas rasterises it again whenever the device needs a
// new copy: first use, a new size, another device.
class GlyphTexture final : public Texture {
public:
    explicit GlyphTexture(const GlyphAtlas& atlas);
    ~GlyphTexture() override;

    GpuHandle gpuHandle() override;
    // Writes one slot's rows (top-down) if the device holds the texture now; else they come with
    // the next full upload.
    void writeSlot(const AtlasSlot& slot, const uint8_t* rows);
    // The device copy is dropped and made again at this size on next use.
    void resize(int width, int height);

private:
    bool live() const;
    void release();

    const GlyphAtlas& atlas_;
    GpuHandle gpu_ = 0;
    uint64_t gpuDevice_ = 0;
};

// The bitmaps of one font face at one pixel size, packed on shelves into one texture and shared
// by every text whose size rounds up to this one. Glyphs are rasterised on first use; rows are
// added by doubling the height, keeping every glyph where it was.
class GlyphAtlas {
public:
    GlyphAtlas(std::shared_ptr<const FontFace> face, int pixelSize, std::string name);
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    int pixelSize() const { return pixelSize_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }

    // By the font's glyph index; rasterised on first use.
    const AtlasSlot& slot(int glyphIndex);
    size_t glyphCount() const { return slots_.size(); }
    // The slot's texture coordinates: bottom-left (x, y), top-right (z, w).
    Vector4 uv(const AtlasSlot& s) const;
    Texture* texture() const { return texture_.get(); }
    // Changes whenever the texture's size does, which moves every uv.
    uint64_t version() const { return version_; }

    // The whole atlas rasterised again from the font, rows top-down.
    std::vector<uint8_t> image() const;

private:
    bool reserve(int width, int height, int& x, int& y);
    void rasterise(int glyphIndex, const AtlasSlot& s, uint8_t* out, int stride) const;

    std::shared_ptr<const FontFace> face_;
    std::string name_;
    int pixelSize_;
    float scale_;
    std::unordered_map<int, AtlasSlot> slots_;
    int width_;
    int height_;
    int penX_ = 1;
    int penY_ = 1;
    int shelfHeight_ = 0;
    bool full_ = false;
    uint64_t version_ = 1;
    std::unique_ptr<GlyphTexture> texture_;
};

}  // namespace engine

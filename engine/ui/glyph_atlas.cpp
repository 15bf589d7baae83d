/*
 * Packs the glyph bitmaps of one face and size into a single texture and redraws them from the
 * font when the device has no copy. slot() reserves a place and rasterises the glyph into the
 * device's texture if there is one; otherwise gpuHandle() uploads image(), which draws every
 * filled slot again. The atlas owns its texture and the texture refers back to the atlas, so the
 * texture must not outlive it. When the height doubles, slots keep their pixel positions but their
 * uvs change, and version() tells holders to fetch them again.
 */
#include "engine/ui/glyph_atlas.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/device/render_device.h"
#include "engine/ui/font_face.h"

namespace engine {
namespace {

constexpr int kPadding = 1;
constexpr int kMaxAtlasSize = 4096;

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) {
        p *= 2;
    }
    return p;
}

}  // namespace

// ---- GlyphTexture ----

GlyphTexture::GlyphTexture(const GlyphAtlas& atlas) : atlas_(atlas) {
    name = atlas.name();
    wrapMode = WrapMode::Clamp;
    width_ = atlas.width();
    height_ = atlas.height();
}

GlyphTexture::~GlyphTexture() {
    release();
}

bool GlyphTexture::live() const {
    const RenderDevice* device = RenderDevice::current();
    return gpu_ != 0 && device != nullptr && device->serial() == gpuDevice_;
}

// Asks for the device that made the handle; if it is not to be had, the handle is only forgotten.
void GlyphTexture::release() {
    if (gpu_ != 0) {
        if (RenderDevice* device = RenderDevice::currentIf(gpuDevice_)) {
            device->destroyTexture(gpu_);
        }
    }
    gpu_ = 0;
}

GpuHandle GlyphTexture::gpuHandle() {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        return 0;
    }
    if (live()) {
        return gpu_;
    }
    // A handle of an earlier device went with it; the glyphs are drawn again from the font.
    if (gpu_ != 0 && device->serial() != gpuDevice_) {
        gpu_ = 0;
    }
    TextureDesc desc;
    desc.width = width_;
    desc.height = height_;
    desc.format = TextureFormat::Alpha8;
    desc.filter = filterMode;
    desc.wrap = wrapMode;
    // Includes glyphs whose writeSlot() was skipped while no copy was live.
    const std::vector<uint8_t> pixels = atlas_.image();
    gpu_ = device->createTexture(desc, pixels.data());
    gpuDevice_ = device->serial();
    return gpu_;
}

void GlyphTexture::writeSlot(const AtlasSlot& slot, const uint8_t* rows) {
    if (!live()) {
        return;
    }
    // Atlas rows are top-down and land on texture rows in the same order, so uv v runs down.
    RenderDevice::current()->updateTextureRegion(gpu_, {slot.x, slot.y, slot.width, slot.height},
                                                 rows);
}

void GlyphTexture::resize(int width, int height) {
    release();
    width_ = width;
    height_ = height;
}

// ---- GlyphAtlas ----

GlyphAtlas::GlyphAtlas(std::shared_ptr<const FontFace> face, int pixelSize, std::string name)
    : face_(std::move(face)),
      name_(std::move(name)),
      pixelSize_(pixelSize),
      scale_(stbtt_ScaleForMappingEmToPixels(&face_->info, static_cast<float>(pixelSize))) {
    // Wide enough for a few dozen glyphs a row; starts with a couple of rows, as glyphs come
    // only when a text uses them.
    width_ = std::clamp(nextPowerOfTwo(pixelSize * 16), 256, kMaxAtlasSize);
    height_ = std::clamp(nextPowerOfTwo(2 * (pixelSize + 2 * kPadding)), 64, kMaxAtlasSize);
    // Made last, because GlyphTexture's constructor reads the atlas's name, width and height.
    texture_ = std::make_unique<GlyphTexture>(*this);
}

const AtlasSlot& GlyphAtlas::slot(int glyphIndex) {
    if (auto it = slots_.find(glyphIndex); it != slots_.end()) {
        return it->second;
    }
    const stbtt_fontinfo* info = &face_->info;
    AtlasSlot s;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    if (stbtt_IsGlyphEmpty(info, glyphIndex) == 0) {
        stbtt_GetGlyphBitmapBox(info, glyphIndex, scale_, scale_, &x0, &y0, &x1, &y1);
    }
    const int w = x1 - x0;
    const int h = y1 - y0;
    const int heightBefore = height_;
    // If reserve() fails, the empty slot is still stored, so the glyph stays blank and is not
    // tried again.
    if (w > 0 && h > 0 && reserve(w, h, s.x, s.y)) {
        s.width = w;
        s.height = h;
        s.left = x0;
        s.top = y0;
        // Growth has dropped the device's copy, so the glyph comes with the next full upload, once
        // it is in slots_.
        if (height_ == heightBefore) {
            std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h));
            rasterise(glyphIndex, s, rows.data(), w);
            texture_->writeSlot(s, rows.data());
        }
    }
    return slots_.emplace(glyphIndex, s).first->second;
}

Vector4 GlyphAtlas::uv(const AtlasSlot& s) const {
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    // Rows run top-down, so the quad's bottom edge takes the larger v.
    return {static_cast<float>(s.x) / w, static_cast<float>(s.y + s.height) / h,
            static_cast<float>(s.x + s.width) / w, static_cast<float>(s.y) / h};
}

std::vector<uint8_t> GlyphAtlas::image() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    for (const auto& [index, s] : slots_) {
        if (s.width > 0) {
            rasterise(index, s,
                      &pixels[static_cast<size_t>(s.y) * static_cast<size_t>(width_) +
                              static_cast<size_t>(s.x)],
                      width_);
        }
    }
    return pixels;
}

// stride is the row length of out: the slot's width for a lone glyph, the atlas's width within
// image().
void GlyphAtlas::rasterise(int glyphIndex, const AtlasSlot& s, uint8_t* out, int stride) const {
    stbtt_MakeGlyphBitmap(&face_->info, out, s.width, s.height, stride, scale_, scale_, glyphIndex);
}

// Fills shelves from left to right, with a pixel of padding between glyphs. In a 256 wide atlas
// with the pen at 250, a glyph 10 wide starts a new shelf below the tallest glyph of the current
// one.
bool GlyphAtlas::reserve(int width, int height, int& x, int& y) {
    if (width + 2 * kPadding > width_) {
        return false;
    }
    if (penX_ + width + kPadding > width_) {
        penX_ = kPadding;
        penY_ += shelfHeight_ + kPadding;
        shelfHeight_ = 0;
    }
    bool grew = false;
    while (penY_ + height + kPadding > height_) {
        if (height_ * 2 > kMaxAtlasSize) {
            // full_ only keeps the warning to one; smaller glyphs may still find room.
            if (!full_) {
                full_ = true;
                Log::engineWarning("glyph atlas " + name_ + " is full; further glyphs are blank");
            }
            return false;
        }
        height_ *= 2;
        grew = true;
    }
    if (grew) {
        ++version_;
        texture_->resize(width_, height_);
    }
    x = penX_;
    y = penY_;
    penX_ += width + kPadding;
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

}  // namespace engine

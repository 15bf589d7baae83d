/*
 * Turns TrueType files into textures of glyphs, one atlas per style and pixel size, starting with
 * printable ASCII and adding other characters as they are asked for. A request for an atlas
 * resolves the style to a file, loads that file's face if needed, and builds the atlas over it;
 * the atlas then measures, packs and rasterises glyphs with stb_truetype. Coverage is kept in a
 * top-down byte buffer that is the source for the bottom-up RGBA texture. Faces, atlases and
 * failed files are cached in one shared state until clear().
 */
#include "engine/ui/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {

// A font file in memory and stb_truetype's view of it.
struct FontFace {
    // stb_truetype keeps a pointer to these bytes in info, so they must not be resized or freed
    // while the face is in use.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

namespace {

constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kPadding = 1;
constexpr int kMaxAtlasSize = 4096;
constexpr int kMaxPixelSize = 512;

// Font files by style, the faces read from them and the atlases made.
struct LibraryState {
    std::map<FontStyle, std::filesystem::path> files;
    std::map<std::filesystem::path, std::unique_ptr<FontFace>> faces;
    std::set<std::filesystem::path> unreadable;
    std::map<std::pair<FontStyle, int>, std::unique_ptr<GlyphAtlas>> atlases;
};

// Atlases hold textures, which must not be freed after the render device at exit: the state is
// never destroyed.
LibraryState& library() {
    static auto* state = new LibraryState();
    return *state;
}

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) {
        p *= 2;
    }
    return p;
}

std::unique_ptr<FontFace> loadFace(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read";
        return nullptr;
    }
    auto face = std::make_unique<FontFace>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (face->data.empty() || offset < 0 ||
        stbtt_InitFont(&face->info, face->data.data(), offset) == 0) {
        *error = "not a TrueType font";
        return nullptr;
    }
    return face;
}

// Returns an empty path when fonts.json is missing, malformed, lacks the style's key or names an
// unusable file; fontFile() then takes the built-in default.
std::filesystem::path settingsFile(FontStyle style) {
    const std::filesystem::path folder = Assets::root() / "fonts";
    std::ifstream in(folder / "fonts.json");
    if (!in) {
        return {};
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        const char* key = style == FontStyle::Bold ? "bold" : "regular";
        if (j.is_object() && j.contains(key) && j[key].is_string()) {
            // The setting names a file in the fonts folder; a path could reach any file.
            const std::string name = j[key].get<std::string>();
            if (auto file = Assets::file("fonts", name, "")) {
                return *file;
            }
            Log::engineError("fonts/fonts.json: \"" + std::string(key) + "\" is \"" + name +
                             "\", not a file name in the fonts folder; using the default font");
        }
    } catch (const nlohmann::json::exception& e) {
        Log::engineError("fonts/fonts.json: " + std::string(e.what()));
    }
    return {};
}

}  // namespace

GlyphAtlas::GlyphAtlas(const FontFace& face, int pixelSize, std::string name)
    : face_(face),
      name_(std::move(name)),
      pixelSize_(pixelSize),
      scale_(stbtt_ScaleForMappingEmToPixels(&face.info, static_cast<float>(pixelSize))) {
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &lineGap);
    ascent_ = std::round(static_cast<float>(ascent) * scale_);
    descent_ = std::round(static_cast<float>(-descent) * scale_);
    lineGap_ = std::round(static_cast<float>(lineGap) * scale_);
    // Wide enough for a few dozen glyphs a row; rows are added by doubling the height.
    width_ = std::clamp(nextPowerOfTwo(pixelSize * 16), 256, kMaxAtlasSize);
    // Size 20 asks for 320 and gets 512 by 128; size 512 is capped at 4096 by 1024.
    height_ = std::max(64, width_ / 4);
    coverage_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    texture_ = std::make_shared<Texture2D>(width_, height_);
    texture_->name = name_;
    texture_->wrapMode = WrapMode::Clamp;
    upload(0, 0, width_, height_);
    for (char32_t c = U' '; c <= U'~'; ++c) {
        glyph(c);
    }
}

GlyphAtlas::~GlyphAtlas() = default;

const Glyph& GlyphAtlas::glyph(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) {
        return it->second;
    }
    const stbtt_fontinfo* info = &face_.info;
    Glyph g;
    // Index 0, the font's missing-glyph shape, comes back for characters it does not have.
    g.index = stbtt_FindGlyphIndex(info, static_cast<int>(codepoint));
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(info, g.index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale_;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    if (stbtt_IsGlyphEmpty(info, g.index) == 0) {
        stbtt_GetGlyphBitmapBox(info, g.index, scale_, scale_, &x0, &y0, &x1, &y1);
    }
    const int w = x1 - x0;
    const int h = y1 - y0;
    // Without a bitmap, whether the character is a space or found no room, the glyph is still
    // cached with its advance, so spacing holds and it is not tried again.
    if (w > 0 && h > 0 && reserve(w, h, g.atlasX, g.atlasY)) {
        g.left = x0;
        g.top = y0;
        g.width = w;
        g.height = h;
        // Taken only after reserve(), which may grow the buffer and move it. The stride passed
        // below is the atlas width, so the glyph's rows land under one another.
        uint8_t* out = &coverage_[static_cast<size_t>(g.atlasY) * static_cast<size_t>(width_) +
                                  static_cast<size_t>(g.atlasX)];
        stbtt_MakeGlyphBitmap(info, out, w, h, width_, scale_, scale_, g.index);
        upload(g.atlasX, g.atlasY, w, h);
    }
    return glyphs_.emplace(codepoint, g).first->second;
}

float GlyphAtlas::kerning(int leftGlyph, int rightGlyph) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&face_.info, leftGlyph, rightGlyph)) *
           scale_;
}

Vector4 GlyphAtlas::uv(const Glyph& g) const {
    // Texture rows run bottom-up, atlas rows top-down.
    const float w = static_cast<float>(width_);
    // The height is the current one, so coordinates change when the atlas grows: a glyph at row
    // 32, 16 high, spans v 0.625 to 0.75 at height 128 but 0.8125 to 0.875 at 256. Coordinates
    // taken earlier do not match the new texture.
    const float h = static_cast<float>(height_);
    return {static_cast<float>(g.atlasX) / w, 1.0f - static_cast<float>(g.atlasY + g.height) / h,
            static_cast<float>(g.atlasX + g.width) / w, 1.0f - static_cast<float>(g.atlasY) / h};
}

uint8_t GlyphAtlas::coverage(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return coverage_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// Packs glyphs left to right on shelves, each as tall as its tallest glyph, with padding between
// neighbours. A glyph that does not fit in the rest of a shelf starts a new one below.
bool GlyphAtlas::reserve(int width, int height, int& x, int& y) {
    // Wider than an empty shelf, so neither a new shelf nor growth would help.
    if (width + 2 * kPadding > width_) {
        return false;
    }
    if (penX_ + width + kPadding > width_) {
        penX_ = kPadding;
        penY_ += shelfHeight_ + kPadding;
        shelfHeight_ = 0;
    }
    while (penY_ + height + kPadding > height_) {
        // Only the height grows, and it stops at kMaxAtlasSize; full_ limits the warning to one
        // per atlas.
        if (height_ * 2 > kMaxAtlasSize) {
            if (!full_) {
                full_ = true;
                Log::engineWarning("glyph atlas " + name_ + " is full; further glyphs are blank");
            }
            return false;
        }
        grow();
    }
    x = penX_;
    y = penY_;
    penX_ += width + kPadding;
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

void GlyphAtlas::grow() {
    // Rows are top-down, so the glyphs already placed keep their positions.
    height_ *= 2;
    coverage_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    // A texture of the new size replaces the old one, so anyone holding the earlier pointer keeps
    // the smaller texture.
    texture_ = std::make_shared<Texture2D>(width_, height_);
    texture_->name = name_;
    texture_->wrapMode = WrapMode::Clamp;
    upload(0, 0, width_, height_);
}

void GlyphAtlas::upload(int x, int y, int width, int height) {
    std::vector<uint8_t>& pixels = texture_->pixels();
    for (int row = y; row < y + height; ++row) {
        // Atlas row 0 is the top and goes to the last texture row: at height 128, row 5 lands in
        // texture row 122.
        const size_t textureRow = static_cast<size_t>(height_ - 1 - row);
        for (int col = x; col < x + width; ++col) {
            uint8_t* p =
                &pixels[(textureRow * static_cast<size_t>(width_) + static_cast<size_t>(col)) * 4];
            p[0] = 255;
            p[1] = 255;
            p[2] = 255;
            p[3] = coverage(col, row);
        }
    }
    texture_->apply();
}

// Null means the font could not be loaded. Otherwise the library owns the atlas, and the pointer
// holds until clear().
GlyphAtlas* FontLibrary::atlas(FontStyle style, int pixelSize) {
    LibraryState& lib = library();
    // Clamped before the key is made, so sizes 512 and 600 share one atlas.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto key = std::make_pair(style, pixelSize);
    if (auto it = lib.atlases.find(key); it != lib.atlases.end()) {
        return it->second.get();
    }
    const std::filesystem::path file = fontFile(style);
    auto faceIt = lib.faces.find(file);
    if (faceIt == lib.faces.end()) {
        if (lib.unreadable.contains(file)) {
            return nullptr;
        }
        std::string error;
        std::unique_ptr<FontFace> face = loadFace(file, &error);
        if (!face) {
            lib.unreadable.insert(file);
            Log::engineError("font " + file.string() + ": " + error + "; text is not drawn");
            return nullptr;
        }
        faceIt = lib.faces.emplace(file, std::move(face)).first;
    }
    std::string name = "glyphs " + file.stem().string() + " " + std::to_string(pixelSize) + "px";
    std::unique_ptr<GlyphAtlas> atlas(new GlyphAtlas(*faceIt->second, pixelSize, std::move(name)));
    return lib.atlases.emplace(key, std::move(atlas)).first->second.get();
}

size_t FontLibrary::atlasCount() {
    return library().atlases.size();
}

// Atlases already made are keyed by style and size alone, so they stay on the earlier file; the
// new one is used for sizes built afterwards.
void FontLibrary::setFontFile(FontStyle style, std::filesystem::path file) {
    library().files[style] = std::move(file);
}

std::filesystem::path FontLibrary::fontFile(FontStyle style) {
    LibraryState& lib = library();
    if (auto it = lib.files.find(style); it != lib.files.end()) {
        return it->second;
    }
    std::filesystem::path file = settingsFile(style);
    if (file.empty()) {
        file = style == FontStyle::Bold ? kDefaultBold : kDefaultRegular;
    }
    // Remembers the default too, so fonts.json is not read again for this style until clear().
    lib.files[style] = file;
    return file;
}

void FontLibrary::clear() {
    LibraryState& lib = library();
    // Atlases go before the faces they read. Pointers handed out by atlas() are invalid from here
    // on, and a file that failed earlier gets another try.
    lib.atlases.clear();
    lib.faces.clear();
    lib.unreadable.clear();
    lib.files.clear();
}

}  // namespace engine

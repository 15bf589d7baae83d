/*
 * Turns a style and a pixel size into a shared SizedFont, and a code point into its metrics at
 * that size. FontLibrary::font() looks for a living size first, then finds the style's file, reads
 * its face once and joins the size to the atlas of its bucket. The library holds faces until
 * clear() but sizes and atlases only weakly, so those go with their last holder. All of this state
 * lies in one LibraryState without a lock, so calls must not overlap across threads.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/render_stats.h"
#include "engine/ui/font_face.h"

namespace engine {
namespace {

constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Also the last entry of kAtlasSizes; a larger limit here would let atlasPixelSize() search past
// the end.
constexpr int kMaxPixelSize = 512;
// Atlas sizes, at most a quarter apart: a text is drawn from the bucket at or above its size,
// so its bitmaps only ever shrink a little.
constexpr std::array kAtlasSizes = {8,  10, 12,  16,  20,  24,  28,  32,  40,  48,  56,  64,
                                    80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512};

// Font files by style, the faces read from them, and the sizes and atlases alive.
struct LibraryState {
    std::map<FontStyle, std::filesystem::path> files;
    std::map<std::filesystem::path, std::shared_ptr<const FontFace>> faces;
    // Files that failed to load, so that each is tried and reported once until clear().
    std::set<std::filesystem::path> unreadable;
    // Weak, so the library keeps no size alive; an entry may stay expired until prune() or a new
    // font replaces it.
    std::map<std::pair<FontStyle, int>, std::weak_ptr<SizedFont>> fonts;
    std::map<std::pair<FontStyle, int>, std::weak_ptr<GlyphAtlas>> atlases;
};

// Never deleted, so code that runs during static destruction can still use it.
LibraryState& library() {
    static auto* state = new LibraryState();
    return *state;
}

std::shared_ptr<const FontFace> loadFace(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read";
        return nullptr;
    }
    // stbtt_InitFont keeps a pointer to the bytes, so data must not change or move once the face
    // is initialised.
    auto face = std::make_shared<FontFace>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (face->data.empty() || offset < 0 ||
        stbtt_InitFont(&face->info, face->data.data(), offset) == 0) {
        *error = "not a TrueType font";
        return nullptr;
    }
    return face;
}

// Empty when fonts.json is missing, malformed or names no usable file for the style; fontFile()
// then takes the default.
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

// Drops the entries whose holders have all gone.
template <typename Map>
void prune(Map& map) {
    std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
}

}  // namespace

// face_ is declared before scale_, so the scale is computed from the member; the parameter is
// empty after the move.
SizedFont::SizedFont(std::shared_ptr<const FontFace> face, int pixelSize,
                     std::shared_ptr<GlyphAtlas> atlas)
    : face_(std::move(face)),
      atlas_(std::move(atlas)),
      pixelSize_(pixelSize),
      scale_(stbtt_ScaleForMappingEmToPixels(&face_->info, static_cast<float>(pixelSize))) {
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &lineGap);
    ascent_ = std::round(static_cast<float>(ascent) * scale_);
    // stb_truetype gives the descent as negative below the baseline, so it is negated to be kept
    // positive.
    descent_ = std::round(static_cast<float>(-descent) * scale_);
    lineGap_ = std::round(static_cast<float>(lineGap) * scale_);
}

// Advance and box come from this size's own scale, while the slot comes from the bucket's atlas:
// at 33 pixels the box is that of 33 and the bitmap that of 40. The result is cached, and
// references to it stay valid as more glyphs are added.
const Glyph& SizedFont::glyph(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) {
        return it->second;
    }
    ++RenderStats::counter().firstUses;
    const stbtt_fontinfo* info = &face_->info;
    Glyph g;
    g.index = stbtt_FindGlyphIndex(info, static_cast<int>(codepoint));
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(info, g.index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale_;
    g.slot = atlas_->slot(g.index);
    // An empty slot means a blank or a glyph the atlas could not take; the box stays empty but the
    // advance still moves the pen.
    if (g.slot.width > 0) {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBox(info, g.index, scale_, scale_, &x0, &y0, &x1, &y1);
        if (x1 > x0 && y1 > y0) {
            g.left = x0;
            g.top = y0;
            g.width = x1 - x0;
            g.height = y1 - y0;
        }
    }
    return glyphs_.emplace(codepoint, g).first->second;
}

// Takes glyph indices, as in Glyph::index, not code points.
float SizedFont::kerning(int leftGlyph, int rightGlyph) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&face_->info, leftGlyph, rightGlyph)) *
           scale_;
}

// 33 gives 40, 40 stays 40, and 0 or less is raised to 1 and gives 8.
int FontLibrary::atlasPixelSize(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    return *std::lower_bound(kAtlasSizes.begin(), kAtlasSizes.end(), pixelSize);
}

std::shared_ptr<SizedFont> FontLibrary::font(FontStyle style, int pixelSize) {
    LibraryState& lib = library();
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const auto key = std::make_pair(style, pixelSize);
    if (auto it = lib.fonts.find(key); it != lib.fonts.end()) {
        if (std::shared_ptr<SizedFont> alive = it->second.lock()) {
            return alive;
        }
    }
    const std::filesystem::path file = fontFile(style);
    auto faceIt = lib.faces.find(file);
    if (faceIt == lib.faces.end()) {
        if (lib.unreadable.contains(file)) {
            return nullptr;
        }
        std::string error;
        std::shared_ptr<const FontFace> face = loadFace(file, &error);
        if (!face) {
            lib.unreadable.insert(file);
            Log::engineError("font " + file.string() + ": " + error + "; text is not drawn");
            return nullptr;
        }
        faceIt = lib.faces.emplace(file, std::move(face)).first;
    }
    // Pruning must come before atlasSlot is looked up: a fresh entry is still expired, and erasing
    // it would leave the reference dangling.
    prune(lib.fonts);
    prune(lib.atlases);
    const int bucket = atlasPixelSize(pixelSize);
    std::weak_ptr<GlyphAtlas>& atlasSlot = lib.atlases[{style, bucket}];
    std::shared_ptr<GlyphAtlas> atlas = atlasSlot.lock();
    if (!atlas) {
        atlas = std::make_shared<GlyphAtlas>(
            faceIt->second, bucket,
            "glyphs " + file.stem().string() + " " + std::to_string(bucket) + "px");
        atlasSlot = atlas;
    }
    auto sized = std::make_shared<SizedFont>(faceIt->second, pixelSize, std::move(atlas));
    lib.fonts[key] = sized;
    return sized;
}

size_t FontLibrary::atlasCount() {
    LibraryState& lib = library();
    prune(lib.atlases);
    return lib.atlases.size();
}

void FontLibrary::setFontFile(FontStyle style, std::filesystem::path file) {
    library().files[style] = std::move(file);
}

// The answer is remembered, so later edits to fonts.json count only after clear().
std::filesystem::path FontLibrary::fontFile(FontStyle style) {
    LibraryState& lib = library();
    if (auto it = lib.files.find(style); it != lib.files.end()) {
        return it->second;
    }
    std::filesystem::path file = settingsFile(style);
    if (file.empty()) {
        file = style == FontStyle::Bold ? kDefaultBold : kDefaultRegular;
    }
    lib.files[style] = file;
    return file;
}

// Sizes still held own their face and atlas through shared pointers, so dropping the entries here
// does not free them.
void FontLibrary::clear() {
    LibraryState& lib = library();
    lib.fonts.clear();
    lib.atlases.clear();
    lib.faces.clear();
    lib.unreadable.clear();
    lib.files.clear();
}

}  // namespace engine

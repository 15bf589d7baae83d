/*
 * Draws a heightmap as square chunks, each at a level of detail chosen per view, with a splat
 * material blending up to eight layers. collectPieces drives it: sync compares the data's version
 * stamps with those last built and rebuilds what is stale, then chooseLevel picks a level for each
 * chunk in view. Neighbouring coarse chunks that share a material are drawn as one group mesh, the
 * others singly. Meshes are built on first use and kept in their chunk or group until the chunks
 * are rebuilt. Live terrains are listed in the current context.
 */
#include "engine/render/scene/terrain.h"

#include "engine/core/context.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/terrain_fields.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/scene/frustum.h"
#include "engine/render/scene/quality_settings.h"

namespace engine {
namespace {

// Viewport pixels per unit at distance 1 assumed when a view gives none (720 lines, 60°).
constexpr float kDefaultLodScale = 623.0f;
// Two control textures of four channels carry the weights, and layersShown_ has one bit per layer
// in a byte, so raising this means changing both.
constexpr int kMaxLayers = 8;
// Chunk widths within which a chunk may keep full detail.
constexpr float kDetailChunks = 2.0f;

// Held by the engine's context.
struct LiveRegistry {
    // Not owned: the constructor adds each terrain and the destructor takes it out.
    std::vector<Terrain*> value{};
};

std::vector<Terrain*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}

// Zero when the point is inside the box. For a box of extent 1 around the origin, the point (3, 0,
// 0) gives 2.
float distanceToBox(const Vector3& p, const Bounds& b) {
    return glm::length(glm::max(glm::abs(p - b.center) - b.extents, Vector3(0.0f)));
}

// Two layers' tangent-space normal maps in one texture, x and y of the first in rg and of the
// second in ba (the shader rebuilds z), so eight normal-mapped layers stay within the sixteen
// texture units GLES 3.0 promises. A layer without a CPU-side normal map packs flat. The
// texture is kept and re-uploaded only when its pixels change, as layers are reset on every
// repaint of the alpha maps.
void packNormalPair(const Texture* first, const Texture* second, std::shared_ptr<Texture2D>& out) {
    // Accepts a texture only if its CPU pixels cover width times height at four bytes each; a null
    // or other kind of texture comes back as null.
    const auto readable = [](const Texture* t) -> const Texture2D* {
        const auto* t2 = dynamic_cast<const Texture2D*>(t);
        const bool hasPixels = t2 && t2->width() > 0 && t2->height() > 0 &&
                               t2->pixels().size() >= static_cast<size_t>(t2->width()) *
                                                          static_cast<size_t>(t2->height()) * 4;
        return hasPixels ? t2 : nullptr;
    };
    const Texture2D* a = readable(first);
    const Texture2D* b = readable(second);
    // Each axis takes the larger of the two maps, so neither loses detail; a missing map counts as
    // 1.
    const int w = std::max({a ? a->width() : 1, b ? b->width() : 1, 1});
    const int h = std::max({a ? a->height() : 1, b ? b->height() : 1, 1});
    const bool mipmaps = (a && a->mipmaps()) || (b && b->mipmaps());
    // Size and mipmaps are fixed when the texture is made, so a change in either needs a new one.
    if (!out || out->width() != w || out->height() != h || out->mipmaps() != mipmaps) {
        out = std::make_shared<Texture2D>(w, h, mipmaps);
        out->name = "terrain normal pair";
        out->filterMode = a ? a->filterMode : (b ? b->filterMode : FilterMode::Bilinear);
        out->wrapMode = WrapMode::Repeat;
    }
    std::vector<uint8_t>& pixels = out->pixels();
    bool changed = false;
    const auto copyXY = [&](const Texture2D* src, size_t channel) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // 128 is the middle of the byte range and stands for a sideways tilt of about
                // zero, which is what a flat normal needs.
                uint8_t nx = 128;
                uint8_t ny = 128;
                if (src) {
                    // Nearest texel when the two maps differ in size.
                    const size_t sx = static_cast<size_t>(x) * static_cast<size_t>(src->width()) /
                                      static_cast<size_t>(w);
                    const size_t sy = static_cast<size_t>(y) * static_cast<size_t>(src->height()) /
                                      static_cast<size_t>(h);
                    // Four bytes per texel, of which only the first two, x and y, are read.
                    const size_t at = (sy * static_cast<size_t>(src->width()) + sx) * 4;
                    nx = src->pixels()[at];
                    ny = src->pixels()[at + 1];
                }
                const size_t to =
                    (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                    channel;
                // The comparison has to come before the write. Once one texel differs the rest are
                // no longer compared, but they are still written.
                changed = changed || pixels[to] != nx || pixels[to + 1] != ny;
                pixels[to] = nx;
                pixels[to + 1] = ny;
            }
        }
    };
    copyXY(a, 0);
    copyXY(b, 2);
    if (changed) {
        out->apply();
    }
}

}  // namespace

// Terrains start with shadow casting off, unlike the On that Renderer sets. The pointer is
// registered during construction, so the terrain is listed even before it has data or is enabled.
Terrain::Terrain() {
    shadowCastingMode = ShadowCastingMode::Off;
    registry().push_back(this);
}

Terrain::~Terrain() {
    // Looks the registry up again, so the context that was current at construction must be current
    // here too.
    std::erase(registry(), this);
}

std::vector<Terrain*> Terrain::activeTerrains() {
    // In order of construction, leaving out terrains that are disabled or have no data.
    std::vector<Terrain*> out;
    for (Terrain* t : registry()) {
        if (t->isActiveAndEnabled() && t->terrainData) {
            out.push_back(t);
        }
    }
    return out;
}

// Returns the terrain that would come first in activeTerrains(), without building the list.
Terrain* Terrain::activeTerrain() {
    for (Terrain* t : registry()) {
        if (t->isActiveAndEnabled() && t->terrainData) {
            return t;
        }
    }
    return nullptr;
}

Vector3 Terrain::getPosition() const {
    return transform().position();
}

// Turns the world position into a 0 to 1 fraction of the terrain's size: at x = 350, a terrain
// placed at 100 and 500 wide is sampled at 0.5. Only the position is taken off, not rotation or
// scale, and the terrain's own y is not added to the result.
float Terrain::sampleHeight(const Vector3& worldPosition) const {
    if (!terrainData) {
        return 0.0f;
    }
    const Vector3 local = worldPosition - getPosition();
    const Vector3& size = terrainData->size();
    return terrainData->getInterpolatedHeight(local.x / size.x, local.z / size.z);
}

Bounds Terrain::bounds() const {
    if (!terrainData) {
        return {getPosition(), Vector3(0.0f)};
    }
    // The box is cached in local space and keyed by the data object and its heights version. The
    // position is added on return, so moving the terrain does not make the cache stale.
    if (boundsFor_ != terrainData.get() || boundsVersion_ != terrainData->heightsVersion()) {
        boundsFor_ = terrainData.get();
        boundsVersion_ = terrainData->heightsVersion();
        localBounds_ = terrainData->bounds();
    }
    return {localBounds_.center + getPosition(), localBounds_.extents};
}

// Brings chunks and materials up to date now rather than at the next collectPieces.
void Terrain::flush() {
    sync();
}

// Returns the full material with every layer pair on, not the per-chunk variants. It is null when
// there is neither a template nor the Terrain/Splat shader.
const std::shared_ptr<Material>& Terrain::splatMaterial() {
    sync();
    return material_;
}

// Rebuilds only what no longer matches the stamps of the last build. Chunks come first and layer
// variants last, because the variants are chosen per chunk and copied from the finished material.
void Terrain::sync() {
    if (!terrainData) {
        // Dropping the chunks and groups also drops the meshes cached in them. With builtFor_
        // null, data assigned later is built from scratch.
        chunks_.clear();
        groups_.clear();
        builtFor_ = nullptr;
        return;
    }
    const TerrainData& data = *terrainData;
    if (builtFor_ != &data || heightsVersion_ != data.heightsVersion()) {
        rebuildChunks();
    }
    // Tests the same stamps as above, which still hold their old values here; they are updated
    // only after the last check has read them.
    bool changed = builtFor_ != &data || heightsVersion_ != data.heightsVersion();
    if (!material_ || builtTemplate_ != materialTemplate ||
        layersVersion_ != data.layersVersion()) {
        rebuildMaterial();
        changed = true;
    } else if (alphaVersion_ != data.alphamapsVersion()) {
        // Repainting changes only the weights, so the material stays and just its control textures
        // are refilled.
        fillControlTextures();
        changed = true;
    }
    builtFor_ = &data;
    heightsVersion_ = data.heightsVersion();
    layersVersion_ = data.layersVersion();
    alphaVersion_ = data.alphamapsVersion();
    // New chunks start without a variant, and the variants copy the material's textures, so a
    // change to chunks, layers or weights calls for a new set.
    if (changed || !material_) {
        rebuildLayerVariants();
    }
    // The pieces' material indices refer to this list, so anything else placed in sharedMaterials,
    // including copies made by materials(), is replaced here.
    if (!variantMaterials_.empty() && sharedMaterials != variantMaterials_) {
        sharedMaterials = variantMaterials_;
    }
}

// Most chunks show only a few of the layers, and a layer of weight zero over a whole chunk adds
// nothing to its colour, so each chunk draws with a variant that leaves out the layer pairs it
// never shows: texture reads are most of the splat shader's cost. Variants are copies of the
// full material with NO_LAYERS_* keywords; the full one stays first.
void Terrain::rebuildLayerVariants() {
    variantMaterials_.clear();
    // Index 0 is the full material, so a chunk is valid even if one of the early returns below is
    // taken.
    for (Chunk& chunk : chunks_) {
        chunk.materialIndex = 0;
    }
    if (!material_) {
        return;
    }
    variantMaterials_.push_back(material_);
    const TerrainData& data = *terrainData;
    const int w = data.alphamapWidth();
    const int h = data.alphamapHeight();
    const int res = data.heightmapResolution();
    // If the layer masks do not match the alpha map's size, every chunk keeps the full material.
    if (layersShown_.size() != static_cast<size_t>(w) * static_cast<size_t>(h) || res < 2) {
        return;
    }
    // Layers 0 and 1 are always drawn: an unpainted alpha map is all layer 0.
    static constexpr const char* kPairOff[4] = {nullptr, "NO_LAYERS_23", "NO_LAYERS_45",
                                                "NO_LAYERS_67"};
    // Indexed by a four-bit mask of pairs to leave out; -1 marks a combination that has no
    // material yet. Bit 0 is not set below, as the first pair stays on.
    int variantOf[16];
    std::fill(std::begin(variantOf), std::end(variantOf), -1);
    variantOf[0] = 0;
    // Texels a chunk's bilinear reads may touch, with one to spare for rounding.
    const auto texelRange = [&](int first, int quads, int count, int& lo, int& hi) {
        // With 513 height samples, 64 quads from 0 and 512 texels, u runs from 0 to 0.125. The far
        // edge lands at 63.5, where a bilinear read touches 63 and 64, so hi becomes 65 and lo is
        // clamped to 0.
        const float u0 = static_cast<float>(first) / static_cast<float>(res - 1);
        const float u1 = static_cast<float>(first + quads) / static_cast<float>(res - 1);
        lo = std::clamp(static_cast<int>(std::floor(u0 * static_cast<float>(count) - 0.5f)) - 1, 0,
                        count - 1);
        hi = std::clamp(static_cast<int>(std::floor(u1 * static_cast<float>(count) - 0.5f)) + 2, 0,
                        count - 1);
    };
    for (Chunk& chunk : chunks_) {
        int x0, x1, y0, y1;
        texelRange(chunk.x0, chunkQuads_, w, x0, x1);
        texelRange(chunk.y0, chunkQuads_, h, y0, y1);
        unsigned shown = 0;
        // Once all eight bits are set no further row can change the result.
        for (int y = y0; y <= y1 && shown != 0xffu; ++y) {
            const uint8_t* row =
                layersShown_.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = x0; x <= x1; ++x) {
                shown |= row[x];
            }
        }
        unsigned skip = 0;
        for (unsigned k = 1; k < 4; ++k) {
            // Pair k owns bits 2k and 2k + 1. If layers 0, 1 and 4 are shown, the mask is 0x13:
            // pairs 1 and 3 are absent, skip becomes 10, and the variant gets NO_LAYERS_23 and
            // NO_LAYERS_67.
            if ((shown & (3u << (2 * k))) == 0) {
                skip |= 1u << k;
            }
        }
        // Chunks that leave out the same pairs share one material, so a copy is made only the
        // first time a combination turns up.
        if (variantOf[skip] < 0) {
            auto variant = std::make_shared<Material>(*material_);
            for (unsigned k = 1; k < 4; ++k) {
                if ((skip & (1u << k)) != 0) {
                    variant->enableKeyword(kPairOff[k]);
                }
            }
            variantOf[skip] = static_cast<int>(variantMaterials_.size());
            variantMaterials_.push_back(std::move(variant));
        }
        chunk.materialIndex = variantOf[skip];
    }
}

void Terrain::rebuildChunks() {
    const TerrainData& data = *terrainData;
    const int res = data.heightmapResolution();
    // A heightmap smaller than a chunk becomes a single chunk of its own size.
    chunkQuads_ = std::min(kChunkQuads, res - 1);
    levels_ = 1;
    // Each level halves the quads per side, and the coarsest keeps at least two. With 16 quads the
    // levels have 16, 8, 4 and 2, provided kMaxLevels allows four.
    while (levels_ < kMaxLevels && (chunkQuads_ >> levels_) >= 2) {
        ++levels_;
    }
    // 513 samples make 512 quads, or 8 chunks per side at 64 quads each.
    const int perSide = (res - 1) / chunkQuads_;
    const Vector3& size = data.size();
    const float cellX = size.x / static_cast<float>(res - 1);
    const float cellZ = size.z / static_cast<float>(res - 1);
    // Clearing before the resize gives fresh chunks, with no meshes left from the old heights.
    chunks_.clear();
    chunks_.resize(static_cast<size_t>(perSide) * static_cast<size_t>(perSide));
    // Starts at opposite ends of the height range so that the first chunk narrows both.
    float lo = size.y, hi = 0.0f;
    for (int cy = 0; cy < perSide; ++cy) {
        for (int cx = 0; cx < perSide; ++cx) {
            Chunk& c = chunks_[static_cast<size_t>(cy * perSide + cx)];
            c.x0 = cx * chunkQuads_;
            c.y0 = cy * chunkQuads_;
            float clo = 0.0f, chi = 0.0f;
            data.heightRange(c.x0, c.y0, c.x0 + chunkQuads_, c.y0 + chunkQuads_, clo, chi);
            lo = std::min(lo, clo);
            hi = std::max(hi, chi);
            // Largest height difference between the samples and each level's interpolation.
            float worst = 0.0f;
            // Level 0 uses the samples themselves, so measuring starts at level 1.
            for (int level = 1; level < levels_; ++level) {
                const int step = 1 << level;
                float err = 0.0f;
                for (int j = 0; j <= chunkQuads_; ++j) {
                    for (int i = 0; i <= chunkQuads_; ++i) {
                        // The clamp puts the far edge in the last cell rather than past it: with
                        // 16 quads and a step of 4, i = 16 gives gi = 12 and tx = 1.
                        const int gi = std::min(i / step, chunkQuads_ / step - 1) * step;
                        const int gj = std::min(j / step, chunkQuads_ / step - 1) * step;
                        const float tx = static_cast<float>(i - gi) / static_cast<float>(step);
                        const float ty = static_cast<float>(j - gj) / static_cast<float>(step);
                        const int x = c.x0 + gi, y = c.y0 + gj;
                        // The level's triangles split each cell along the (0,0)-(1,1) diagonal.
                        const float h00 = data.getHeight(x, y);
                        const float h11 = data.getHeight(x + step, y + step);
                        // Weights the corners of the triangle the sample falls in. At tx = 0.75
                        // and ty = 0.25 that is a quarter of h00, half of the +x corner and a
                        // quarter of h11. It must follow the diagonal used in appendChunkMesh, or
                        // the errors would describe another surface.
                        const float approx =
                            tx >= ty ? h00 + (data.getHeight(x + step, y) - h00) * (tx - ty) +
                                           (h11 - h00) * ty
                                     : h00 + (data.getHeight(x, y + step) - h00) * (ty - tx) +
                                           (h11 - h00) * tx;
                        err = std::max(err, std::abs(approx - data.getHeight(c.x0 + i, c.y0 + j)));
                    }
                }
                // Taking the previous level's error as a minimum keeps errors from shrinking as
                // levels get coarser, so chooseLevel can stop at the first level that fits.
                c.error[level] = std::max(err, c.error[level - 1]);
                worst = std::max(worst, c.error[level]);
            }
            // Rougher chunks get deeper skirts, and the cell width keeps some depth on flat
            // ground. A worst error of 0.5 with cells 1 wide gives 2.
            c.skirt = 2.0f * worst + std::max(cellX, cellZ);
            // The box reaches down to the skirt's lower edge, so culling covers all the geometry
            // the chunk's meshes contain.
            c.local = Bounds::fromMinMax(
                {static_cast<float>(c.x0) * cellX, clo - c.skirt, static_cast<float>(c.y0) * cellZ},
                {static_cast<float>(c.x0 + chunkQuads_) * cellX, chi,
                 static_cast<float>(c.y0 + chunkQuads_) * cellZ});
        }
    }
    // Needs the chunk boxes filled in by the loop above.
    rebuildGroups(perSide);
    // Covers the ground without the skirts. Storing the stamps with it lets bounds() use this box
    // instead of asking the data again.
    localBounds_ = Bounds::fromMinMax({0.0f, std::min(lo, hi), 0.0f}, {size.x, hi, size.z});
    boundsFor_ = &data;
    boundsVersion_ = data.heightsVersion();
}

void Terrain::fillControlTextures() {
    const TerrainData& data = *terrainData;
    const int w = data.alphamapWidth();
    const int h = data.alphamapHeight();
    const int layers = data.alphamapLayers();
    const int textures = layers > 4 ? 2 : 1;
    // Clears every mask, as the loops below only add bits.
    layersShown_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const std::span<const uint8_t> bytes = data.alphamapBytes();
    for (int k = 0; k < 2; ++k) {
        // With four layers or fewer the second texture is not needed; black gives its layers zero
        // weight.
        if (k >= textures) {
            control_[k].reset();
            if (material_) {
                material_->setTexture("_Control1", Texture2D::black());
            }
            continue;
        }
        auto& tex = control_[k];
        // A texture of the right size is reused and only its pixels are rewritten.
        if (!tex || tex->width() != w || tex->height() != h) {
            tex = std::make_shared<Texture2D>(w, h);
            tex->name = "terrain control " + std::to_string(k);
            tex->wrapMode = WrapMode::Clamp;
        }
        std::vector<uint8_t>& px = tex->pixels();
        px.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p =
                    &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                        4];
                uint8_t& shown = layersShown_[static_cast<size_t>(y) * static_cast<size_t>(w) +
                                              static_cast<size_t>(x)];
                const size_t texel =
                    static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                for (int c = 0; c < 4; ++c) {
                    const int layer = k * 4 + c;
                    // The weights of one texel lie side by side: with 5 layers, layer 4 of texel
                    // 10 is byte 54 and goes to the red channel of the second texture. Channels
                    // beyond the last layer get zero.
                    p[c] = layer < layers ? bytes[texel * static_cast<size_t>(layers) +
                                                  static_cast<size_t>(layer)]
                                          : 0;
                    // Any weight above zero marks the layer as shown, however faint, so leaving
                    // out unmarked layers does not alter the picture.
                    if (p[c] != 0) {
                        shown = static_cast<uint8_t>(shown | (1u << (k * 4 + c)));
                    }
                }
            }
        }
        tex->apply();
        if (material_) {
            material_->setTexture(k == 0 ? "_Control0" : "_Control1", tex);
        }
    }
}

void Terrain::rebuildMaterial() {
    // Recorded before anything can fail, so sync compares against the template last tried.
    builtTemplate_ = materialTemplate;
    if (materialTemplate) {
        // Works on a copy so that the textures and keywords set below do not end up in the
        // template asset.
        material_ = std::make_shared<Material>(*materialTemplate);
    } else if (auto shader = Shader::find("Terrain/Splat")) {
        material_ = std::make_shared<Material>(std::move(shader));
    } else {
        // sync tries again on each call while the material is null, so a shader that turns up
        // later is picked up; the flag keeps the message to one per terrain.
        material_.reset();
        if (!warnedNoShader_) {
            warnedNoShader_ = true;
            Log::engineError("terrain \"" + gameObject().name() +
                             "\": no material template and no shader Terrain/Splat; not drawn");
        }
        return;
    }
    material_->name = "terrain " + gameObject().name();
    const TerrainData& data = *terrainData;
    const auto& layers = data.terrainLayers();
    const Vector3& size = data.size();
    bool normalMaps = false;
    for (int i = 0; i < kMaxLayers; ++i) {
        const std::string splat = "_Splat" + std::to_string(i);
        const std::string normal = "_Normal" + std::to_string(i);
        // Unused slots are filled too, since a copied template may bring its own textures for
        // them.
        if (i >= static_cast<int>(layers.size())) {
            material_->setTexture(splat, Texture2D::black());
            material_->setTexture(normal, Texture2D::flatNormal());
            continue;
        }
        const TerrainLayer& l = layers[static_cast<size_t>(i)];
        // The lower limit keeps the divisions below away from zero.
        const Vector2 tile = glm::max(l.tileSize, Vector2(1e-3f));
        // The number of repeats across the terrain: 500 units with tiles of 10 give 50. The tile's
        // y runs along the world's z.
        const Vector2 scale{size.x / tile.x, size.z / tile.y};
        // Expressed in tiles, so an offset of 5 units with tiles of 10 becomes 0.5.
        const Vector2 offset = l.tileOffset / tile;
        material_->setTexture(splat, l.diffuseTexture ? l.diffuseTexture : Texture2D::white());
        material_->setTexture(normal,
                              l.normalMapTexture ? l.normalMapTexture : Texture2D::flatNormal());
        normalMaps = normalMaps || l.normalMapTexture != nullptr;
        // The normal map has to repeat exactly like its colour texture, or the relief would drift
        // off the picture.
        for (const std::string& name : {splat, normal}) {
            material_->setTextureScale(name, scale);
            material_->setTextureOffset(name, offset);
        }
    }
    if (layers.size() > 4) {
        material_->enableKeyword("LAYERS_8");
        // Past four layers the normals are packed in pairs, with texture k holding layers 2k and
        // 2k + 1. A layer number past the end gives null, which packs as flat.
        if (normalMaps) {
            for (size_t k = 0; k < 4; ++k) {
                const auto normalOf = [&](size_t i) {
                    return i < layers.size() ? layers[i].normalMapTexture.get() : nullptr;
                };
                // normalPairs_ outlives the material, which lets an unchanged pair skip its
                // upload.
                packNormalPair(normalOf(2 * k), normalOf(2 * k + 1), normalPairs_[k]);
                material_->setTexture("_NormalPair" + std::to_string(k), normalPairs_[k]);
            }
        }
    }
    if (normalMaps) {
        material_->enableKeyword("NORMALMAP_ON");
    }
    material_->setVector("_TerrainParams",
                         {static_cast<float>(layers.size()), size.x, size.y, size.z});
    // The new material has no weights for this data until this has run, and a change of layers can
    // also change how many control textures are needed.
    fillControlTextures();
}

int Terrain::chooseLevel(const Chunk& chunk, const Bounds& world,
                         const PieceRequest& request) const {
    // Multiplied by a height error and divided by distance, this gives the error in pixels.
    const float scale = request.lodScale > 0.0f ? request.lodScale : kDefaultLodScale;
    // At least 1, so a viewpoint inside or touching the box does not divide by zero.
    const float d = std::max(distanceToBox(request.viewPosition, world), 1.0f);
    // Shadow passes accept twice the error, as they can do with coarser ground.
    const float allowed = std::max(heightmapPixelError, 0.1f) * (request.shadowPass ? 2.0f : 1.0f);
    // However rough the ground, detail halves with each doubling of distance past the first two
    // chunk widths, which bounds the triangles of any view.
    const Vector3 size = world.size();
    const float near = std::max(size.x, size.z) * kDetailChunks * QualitySettings::lodBias();
    // With near at 128, a distance of 100 gives 0, 200 gives 1 and 300 gives 2. The result can
    // exceed the coarsest level, in which case the loop below does not run.
    const int floorLevel = d > near ? static_cast<int>(std::log2(d / near)) + 1 : 0;
    int level = levels_ - 1;
    // Starts at the coarsest level and refines while the error is too large on screen. An error of
    // 0.5 at distance 100 with scale 623 is about 3.1 pixels, which passes a limit of 5 but not
    // one of 2.
    while (level > floorLevel && chunk.error[level] * scale / d > allowed) {
        --level;
    }
    return level;
}

const Mesh& Terrain::chunkMesh(Chunk& chunk, int level) {
    // One cached mesh per level, so a view that comes back to an earlier level builds nothing.
    auto& slot = chunk.lod[level];
    // A lost context took the GPU copy of a mesh that keeps no CPU copy: build it again.
    if (slot && !slot->lostWithDevice()) {
        return *slot;
    }
    ++RenderStats::counter().firstUses;
    auto mesh = std::make_shared<Mesh>("terrain chunk");
    std::vector<uint32_t> indices;
    appendChunkMesh(chunk, level, *mesh, indices);
    mesh->setTriangles(std::move(indices), 0);
    // Uses the chunk's box, which is the same for all levels and includes the skirt.
    mesh->setBounds(chunk.local);
    // Without a device there is nowhere to upload to, so the mesh keeps its CPU data.
    if (RenderDevice::current() != nullptr) {
        mesh->uploadMeshData(true);
    }
    slot = std::move(mesh);
    return *slot;
}

const Mesh& Terrain::groupMesh(Group& group, int level) {
    // Slots count from the coarsest level: with 6 levels, level 5 is slot 0 and level 4 is slot 1.
    // groupLevel rejects levels finer than the kGroupedLevels coarsest, which keeps the index in
    // range.
    auto& slot = group.coarse[levels_ - 1 - level];
    // A lost context took the GPU copy of a mesh that keeps no CPU copy: build it again.
    if (slot && !slot->lostWithDevice()) {
        return *slot;
    }
    ++RenderStats::counter().firstUses;
    auto mesh = std::make_shared<Mesh>("terrain chunk group");
    std::vector<uint32_t> indices;
    // Takes in every chunk of the group, even those out of view, so the mesh does not depend on
    // the view and can be cached.
    for (int k = 0; k < group.count; ++k) {
        appendChunkMesh(chunks_[static_cast<size_t>(group.chunks[k])], level, *mesh, indices);
    }
    mesh->setTriangles(std::move(indices), 0);
    mesh->setBounds(group.local);
    if (RenderDevice::current() != nullptr) {
        mesh->uploadMeshData(true);
    }
    slot = std::move(mesh);
    return *slot;
}

// Returns the level at which the group can be drawn as one mesh, or -1 if no chunk is in view, one
// needs a finer level than groups offer, or the materials differ. The material is meaningful only
// when the result is not -1. Relies on chosenLevel_ being filled for the current request.
int Terrain::groupLevel(const Group& group, bool shadowPass, bool allSubMeshes,
                        int& material) const {
    int level = -1;
    for (int k = 0; k < group.count; ++k) {
        const size_t i = static_cast<size_t>(group.chunks[k]);
        const int chosen = chosenLevel_[i];
        // A chunk out of view has no say in the level or the material.
        if (chosen < 0) {
            continue;
        }
        const int m = shadowPass || allSubMeshes ? 0 : chunks_[i].materialIndex;
        // With 6 levels and 2 of them grouped, a chunk at level 3 rules the group out. Materials
        // are compared only from the second visible chunk on, as the first one sets the value.
        if (chosen < levels_ - kGroupedLevels || (level >= 0 && m != material)) {
            return -1;
        }
        // The finest of the chunks' levels: a chunk drawn finer than asked stays within the
        // allowed error.
        level = level < 0 ? chosen : std::min(level, chosen);
        material = m;
    }
    return level;
}

// Gathers chunks into blocks of two by two. An odd count leaves smaller blocks at the far edges: 5
// chunks per side give 9 groups, the last of them with a single chunk.
void Terrain::rebuildGroups(int perSide) {
    groups_.clear();
    for (int gy = 0; gy < perSide; gy += 2) {
        for (int gx = 0; gx < perSide; gx += 2) {
            Group g;
            Vector3 lo(0.0f), hi(0.0f);
            for (int dy = 0; dy < 2 && gy + dy < perSide; ++dy) {
                for (int dx = 0; dx < 2 && gx + dx < perSide; ++dx) {
                    // The same row-by-row numbering that rebuildChunks uses.
                    const int index = (gy + dy) * perSide + gx + dx;
                    const Bounds& b = chunks_[static_cast<size_t>(index)].local;
                    // The first chunk sets the box outright; merging it with the zero start values
                    // would stretch the box to the origin.
                    lo = g.count == 0 ? b.min() : glm::min(lo, b.min());
                    hi = g.count == 0 ? b.max() : glm::max(hi, b.max());
                    g.chunks[g.count++] = index;
                }
            }
            g.local = Bounds::fromMinMax(lo, hi);
            groups_.push_back(std::move(g));
        }
    }
}

// Adds one chunk's grid and skirts to the end of a mesh, so that groupMesh can call it repeatedly
// for one mesh. The caller sets the triangles and bounds afterwards.
void Terrain::appendChunkMesh(const Chunk& chunk, int level, Mesh& out,
                              std::vector<uint32_t>& indices) const {
    const TerrainData& data = *terrainData;
    const int res = data.heightmapResolution();
    const Vector3& size = data.size();
    const float cellX = size.x / static_cast<float>(res - 1);
    const float cellZ = size.z / static_cast<float>(res - 1);
    const float last = static_cast<float>(res - 1);
    const int step = 1 << level;
    const int n = chunkQuads_ / step;

    Mesh* mesh = &out;
    // Indices are offset by the vertices already there, which belong to earlier chunks of a group.
    const uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
    const size_t gridVerts = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
    // Room for the grid plus one lowered row per edge: with n = 16 that is 289 + 68 = 357
    // vertices.
    mesh->vertices.reserve(mesh->vertices.size() + gridVerts + 4 * static_cast<size_t>(n + 1));
    // Positions are relative to the terrain rather than the chunk, so all chunks share one model
    // matrix. Heights and normals are read at the full-resolution sample whatever the level, so
    // edges of neighbours at the same level meet exactly.
    auto addVertex = [&](int sx, int sy, float drop) {
        mesh->vertices.push_back({static_cast<float>(sx) * cellX, data.getHeight(sx, sy) - drop,
                                  static_cast<float>(sy) * cellZ});
        mesh->normals.push_back(data.sampleNormal(sx, sy));
        mesh->tangents.push_back({1.0f, 0.0f, 0.0f, -1.0f});
        // Runs from 0 to 1 over the whole terrain, not per chunk.
        mesh->uv.push_back({static_cast<float>(sx) / last, static_cast<float>(sy) / last});
        return static_cast<uint32_t>(mesh->vertices.size() - 1);
    };
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            addVertex(chunk.x0 + i * step, chunk.y0 + j * step, 0.0f);
        }
    }
    indices.reserve(indices.size() + static_cast<size_t>(n) * static_cast<size_t>(n) * 6 +
                    4 * static_cast<size_t>(n) * 6);
    // Depends on the grid being added first, row by row; with n = 16, at(0, 1) is base + 17.
    auto at = [n, base](int i, int j) { return base + static_cast<uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Front faces point up in the engine's winding (see mesh.cpp).
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                           at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    // Skirts: each edge's vertices again, lowered, facing away from the chunk.
    struct Edge {
        // Where the edge starts on the grid, and the step from one vertex to the next.
        int i0, j0, di, dj;
        Vector3 outward;
    };
    const Edge edges[] = {{0, 0, 1, 0, {0, 0, -1}},
                          {0, n, 1, 0, {0, 0, 1}},
                          {0, 0, 0, 1, {-1, 0, 0}},
                          {n, 0, 0, 1, {1, 0, 0}}};
    for (const Edge& e : edges) {
        uint32_t prevTop = 0, prevBottom = 0;
        for (int k = 0; k <= n; ++k) {
            const int i = e.i0 + e.di * k, j = e.j0 + e.dj * k;
            const uint32_t top = at(i, j);
            const uint32_t bottom =
                addVertex(chunk.x0 + i * step, chunk.y0 + j * step, chunk.skirt);
            // The first vertex pair has nothing to connect to yet.
            if (k > 0) {
                uint32_t a = prevTop, b = prevBottom, c = bottom, d = top;
                // Taken after addVertex, which can move the vertex array; nothing is added while
                // the reference is in use.
                const Vector3& pa = mesh->vertices[a];
                const Vector3 facing = glm::cross(mesh->vertices[c] - pa, mesh->vertices[b] - pa);
                // Walking all edges in increasing order makes two of the four face inwards, those
                // at +z and -x. Swapping b and d reverses the winding of both triangles.
                if (glm::dot(facing, e.outward) < 0.0f) {
                    std::swap(b, d);
                }
                indices.insert(indices.end(), {a, b, c, a, c, d});
            }
            prevTop = top;
            prevBottom = bottom;
        }
    }
}

void Terrain::collectPieces(const PieceRequest& request, std::vector<RenderPiece>& out) {
    if (!drawHeightmap || !terrainData) {
        return;
    }
    // Has to come before anything reads the chunks, groups or material indices, all of which it
    // may replace. Pieces point at meshes owned by chunks and groups, so they must not be used
    // after a later rebuild.
    sync();
    const Vector3 origin = getPosition();
    // Position only: rotation and scale are ignored here, just as in bounds() and sampleHeight().
    const Matrix4x4 model = glm::translate(Matrix4x4(1.0f), origin);
    // Filled for all chunks before the groups are visited, because groupLevel looks at several
    // chunks at once. -1 marks a chunk outside the frustum.
    chosenLevel_.resize(chunks_.size());
    for (size_t i = 0; i < chunks_.size(); ++i) {
        const Chunk& chunk = chunks_[i];
        const Bounds world{chunk.local.center + origin, chunk.local.extents};
        const bool seen = request.frustum == nullptr || request.frustum->intersects(world);
        chosenLevel_[i] = seen ? chooseLevel(chunk, world, request) : -1;
    }
    // Shadow and command-list draws keep the full material.
    auto materialOf = [&request](const Chunk& chunk) {
        return request.shadowPass || request.allSubMeshes ? 0 : chunk.materialIndex;
    };
    for (Group& group : groups_) {
        // Only views group: a request for everything gets every chunk on its own.
        int material = 0;
        // A group of one chunk would only duplicate that chunk's own mesh.
        const int level =
            group.count > 1 && request.frustum != nullptr && !request.allSubMeshes
                ? groupLevel(group, request.shadowPass, request.allSubMeshes, material)
                : -1;
        if (level >= 0) {
            const Mesh& mesh = groupMesh(group, level);
            const Bounds world{group.local.center + origin, group.local.extents};
            // Chunk and group meshes have a single sub-mesh, so a piece spans the whole index
            // range.
            out.push_back({&mesh, 0, mesh.indexCount(), material, 0, model, world});
            continue;
        }
        // The group could not be merged, so each chunk in view is drawn at its own level and with
        // its own variant.
        for (int k = 0; k < group.count; ++k) {
            const size_t i = static_cast<size_t>(group.chunks[k]);
            if (chosenLevel_[i] < 0) {
                continue;
            }
            Chunk& chunk = chunks_[i];
            const Bounds world{chunk.local.center + origin, chunk.local.extents};
            const Mesh& mesh = chunkMesh(chunk, chosenLevel_[i]);
            out.push_back({&mesh, 0, mesh.indexCount(), materialOf(chunk), 0, model, world});
        }
    }
}

// Leaves out the base class's "materials" field, as sync fills that list from the terrain's own
// material.
void Terrain::reflect(Reflector& r) {
    r.field("terrainData", terrainData)
        .field("shadowCastingMode", shadowCastingMode)
        .field("receiveShadows", receiveShadows)
        .field("materialTemplate", materialTemplate)
        .field("heightmapPixelError", heightmapPixelError)
        .field("drawHeightmap", drawHeightmap);
}

}  // namespace engine

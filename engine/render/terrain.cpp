/*
 * Turns a height field into culled, level-of-detail chunk meshes plus one splat material, and
 * hands both to the renderer. collectPieces() drives it each time a view is drawn: sync() compares
 * the version counters of the terrain data with those last built and redoes only the stale half,
 * then chooseLevel() picks a level for each chunk in view and chunkMesh() builds that mesh on
 * first use. Chunk geometry is kept in terrain space, so moving the object changes only the model
 * matrix and the world boxes. A process-wide registry, kept by the constructor and destructor,
 * answers which terrains are active.
 */
#include "engine/render/terrain.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/asset_fields.h"
#include "engine/render/frustum.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_device.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/terrain_fields.h"

namespace engine {
namespace {

// Viewport pixels per unit at distance 1 assumed when a view gives none (720 lines, 60°).
constexpr float kDefaultLodScale = 623.0f;
// Two control textures of four channels each hold the weights, so a ninth layer would have no
// channel to live in.
constexpr int kMaxLayers = 8;
// Chunk widths within which a chunk may keep full detail.
constexpr float kDetailChunks = 2.0f;

// A function-local static is created on first call, so a Terrain constructed during static
// initialisation still finds a live vector. Entries stay in construction order.
std::vector<Terrain*>& registry() {
    static std::vector<Terrain*> all;
    return all;
}

// Per axis, how far p lies beyond the box face, with negative values raised to 0, so a point
// inside is at distance 0. With centre 0 and extents 1, the point (4, 5, 0) gives (3, 4, 0) and so
// 5.
float distanceToBox(const Vector3& p, const Bounds& b) {
    return glm::length(glm::max(glm::abs(p - b.center) - b.extents, Vector3(0.0f)));
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Terrain::Terrain() {
    shadowCastingMode = ShadowCastingMode::Off;
    registry().push_back(this);
}

Terrain::~Terrain() {
    std::erase(registry(), this);
}

// Returns a fresh vector, so the caller may create or destroy terrains while walking it without
// disturbing the iteration.
std::vector<Terrain*> Terrain::activeTerrains() {
    std::vector<Terrain*> out;
    for (Terrain* t : registry()) {
        if (t->isActiveAndEnabled() && t->terrainData) {
            out.push_back(t);
        }
    }
    return out;
}

// The earliest constructed terrain that is enabled and has data, which is also the first entry
// activeTerrains() would return.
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

float Terrain::sampleHeight(const Vector3& worldPosition) const {
    if (!terrainData) {
        return 0.0f;
    }
    // Only x and z matter from here on; dividing by the size turns them into the 0..1 coordinates
    // the height lookup takes.
    const Vector3 local = worldPosition - getPosition();
    const Vector3& size = terrainData->size();
    return terrainData->getInterpolatedHeight(local.x / size.x, local.z / size.z);
}

Bounds Terrain::bounds() const {
    if (!terrainData) {
        return {getPosition(), Vector3(0.0f)};
    }
    // The local box is cached against both the data's address and its heights version, so
    // replacing the data or editing heights refreshes it. Position is left out of the key and
    // added on return, so a moved terrain needs no refresh.
    if (boundsFor_ != terrainData.get() || boundsVersion_ != terrainData->heightsVersion()) {
        boundsFor_ = terrainData.get();
        boundsVersion_ = terrainData->heightsVersion();
        localBounds_ = terrainData->bounds();
    }
    return {localBounds_.center + getPosition(), localBounds_.extents};
}

void Terrain::flush() {
    sync();
}

// The reference is to the member itself, so a later sync() that rebuilds the material changes what
// it refers to. Copy the shared_ptr to hold on to one material.
const std::shared_ptr<Material>& Terrain::splatMaterial() {
    sync();
    return material_;
}

void Terrain::sync() {
    if (!terrainData) {
        chunks_.clear();
        // Forgetting the data makes the next assignment rebuild the chunks, even if it is the same
        // object with an unchanged version.
        builtFor_ = nullptr;
        return;
    }
    const TerrainData& data = *terrainData;
    if (builtFor_ != &data || heightsVersion_ != data.heightsVersion()) {
        rebuildChunks();
    }
    // A weight edit alone takes the cheaper second branch. The branches exclude each other because
    // rebuildMaterial() ends by filling the control textures itself. A null material_ is tried
    // again on every sync.
    if (!material_ || builtTemplate_ != materialTemplate ||
        layersVersion_ != data.layersVersion()) {
        rebuildMaterial();
    } else if (alphaVersion_ != data.alphamapsVersion()) {
        fillControlTextures();
    }
    // Recorded only after the rebuilds, which are chosen by comparing against the old values.
    builtFor_ = &data;
    heightsVersion_ = data.heightsVersion();
    layersVersion_ = data.layersVersion();
    alphaVersion_ = data.alphamapsVersion();
    if (material_ && (sharedMaterials.size() != 1 || sharedMaterials[0] != material_)) {
        sharedMaterials = {material_};
    }
}

// Splits the heightmap into square chunks and measures how wrong each coarser level would be. No
// meshes are made here; clearing chunks_ drops the old ones, and chunkMesh() builds new ones on
// demand.
void Terrain::rebuildChunks() {
    const TerrainData& data = *terrainData;
    const int res = data.heightmapResolution();
    chunkQuads_ = std::min(kChunkQuads, res - 1);
    levels_ = 1;
    // Adds levels while the coarsest keeps at least 2 quads per side. 32 quads give 5 levels
    // (steps 1, 2, 4, 8, 16); 8 quads give 3 (steps 1, 2, 4).
    while (levels_ < kMaxLevels && (chunkQuads_ >> levels_) >= 2) {
        ++levels_;
    }
    // The chunks reach the far edge only when res - 1 is a multiple of chunkQuads_: 513 samples
    // give 512 / 32 = 16 per side. Adjacent chunks share their border samples.
    const int perSide = (res - 1) / chunkQuads_;
    const Vector3& size = data.size();
    const float cellX = size.x / static_cast<float>(res - 1);
    const float cellZ = size.z / static_cast<float>(res - 1);
    chunks_.clear();
    chunks_.resize(static_cast<size_t>(perSide) * static_cast<size_t>(perSide));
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
            for (int level = 1; level < levels_; ++level) {
                const int step = 1 << level;
                float err = 0.0f;
                for (int j = 0; j <= chunkQuads_; ++j) {
                    for (int i = 0; i <= chunkQuads_; ++i) {
                        // The last sample belongs to the last cell rather than to one past the
                        // end. With 32 quads and step 16, i = 32 would be cell 2; it is held to
                        // cell 1, so gi = 16 and tx = 1.
                        const int gi = std::min(i / step, chunkQuads_ / step - 1) * step;
                        const int gj = std::min(j / step, chunkQuads_ / step - 1) * step;
                        const float tx = static_cast<float>(i - gi) / static_cast<float>(step);
                        const float ty = static_cast<float>(j - gj) / static_cast<float>(step);
                        const int x = c.x0 + gi, y = c.y0 + gj;
                        // The level's triangles split each cell along the (0,0)-(1,1) diagonal.
                        const float h00 = data.getHeight(x, y);
                        const float h11 = data.getHeight(x + step, y + step);
                        // Walks along one cell side for the difference of tx and ty, then along
                        // the diagonal for the smaller. With h00 = 0, the (1,0) corner 4 and h11 =
                        // 10, tx = 0.75 and ty = 0.25 give 4 * 0.5 + 10 * 0.25 = 4.5.
                        const float approx =
                            tx >= ty ? h00 + (data.getHeight(x + step, y) - h00) * (tx - ty) +
                                           (h11 - h00) * ty
                                     : h00 + (data.getHeight(x, y + step) - h00) * (ty - tx) +
                                           (h11 - h00) * tx;
                        err = std::max(err, std::abs(approx - data.getHeight(c.x0 + i, c.y0 + j)));
                    }
                }
                // Carrying the previous level's error forward keeps the array from ever falling as
                // levels coarsen, so any level finer than an acceptable one is acceptable too.
                // error[0] stays 0.
                c.error[level] = std::max(err, c.error[level - 1]);
                worst = std::max(worst, c.error[level]);
            }
            // Along a shared border both chunks interpolate the same samples, so each side strays
            // from them by at most worst and the gap between two levels is at most twice that. The
            // added cell width keeps a skirt on perfectly flat chunks.
            c.skirt = 2.0f * worst + std::max(cellX, cellZ);
            // The floor is lowered by the skirt, so culling and the mesh bounds take in the
            // hanging geometry as well.
            c.local = Bounds::fromMinMax(
                {static_cast<float>(c.x0) * cellX, clo - c.skirt, static_cast<float>(c.y0) * cellZ},
                {static_cast<float>(c.x0 + chunkQuads_) * cellX, chi,
                 static_cast<float>(c.y0 + chunkQuads_) * cellZ});
        }
    }
    // Fills the cache that bounds() reads, so its next call need not ask the data again.
    localBounds_ = Bounds::fromMinMax({0.0f, std::min(lo, hi), 0.0f}, {size.x, hi, size.z});
    boundsFor_ = &data;
    boundsVersion_ = data.heightsVersion();
}

// Copies layer weights into RGBA bytes, four layers per texture. Runs both from rebuildMaterial()
// and alone when only weights changed, so it rebinds the textures each time.
void Terrain::fillControlTextures() {
    const TerrainData& data = *terrainData;
    const int w = data.alphamapWidth();
    const int h = data.alphamapHeight();
    const int layers = data.alphamapLayers();
    const int textures = layers > 4 ? 2 : 1;
    for (int k = 0; k < 2; ++k) {
        if (k >= textures) {
            // With four layers or fewer the second texture is released and a shared black one is
            // bound in its place.
            control_[k].reset();
            if (material_) {
                material_->setTexture("_Control1", Texture2D::black());
            }
            continue;
        }
        auto& tex = control_[k];
        // An existing texture is refilled in place; only a change of alpha map size allocates
        // another.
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
                for (int c = 0; c < 4; ++c) {
                    // Texture k, channel c holds layer k * 4 + c: blue of the second texture is
                    // layer 6.
                    p[c] = toByte(data.alphamapWeight(x, y, k * 4 + c));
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
    builtTemplate_ = materialTemplate;
    if (materialTemplate) {
        // A copy, so the textures and keywords set below never reach the template, which other
        // objects may share.
        material_ = std::make_shared<Material>(*materialTemplate);
    } else if (auto shader = Shader::find("Terrain/Splat")) {
        material_ = std::make_shared<Material>(std::move(shader));
    } else {
        material_.reset();
        // sync() comes back here on each call while there is no material, so the flag keeps the
        // error to one line per terrain.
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
        // Slots past the last layer still get neutral textures, so all eight samplers are bound.
        if (i >= static_cast<int>(layers.size())) {
            material_->setTexture(splat, Texture2D::black());
            material_->setTexture(normal, Texture2D::flatNormal());
            continue;
        }
        const TerrainLayer& l = layers[static_cast<size_t>(i)];
        // The floor keeps a zero tile size from dividing by zero. A terrain 1000 wide with tiles
        // of 10 repeats 100 times, and an offset of 5 becomes 0.5 of a tile.
        const Vector2 tile = glm::max(l.tileSize, Vector2(1e-3f));
        const Vector2 scale{size.x / tile.x, size.z / tile.y};
        const Vector2 offset = l.tileOffset / tile;
        material_->setTexture(splat, l.diffuseTexture ? l.diffuseTexture : Texture2D::white());
        material_->setTexture(normal,
                              l.normalMapTexture ? l.normalMapTexture : Texture2D::flatNormal());
        normalMaps = normalMaps || l.normalMapTexture != nullptr;
        for (const std::string& name : {splat, normal}) {
            material_->setTextureScale(name, scale);
            material_->setTextureOffset(name, offset);
        }
    }
    if (layers.size() > 4) {
        material_->enableKeyword("LAYERS_8");
    }
    if (normalMaps) {
        material_->enableKeyword("NORMALMAP_ON");
    }
    material_->setVector("_TerrainParams",
                         {static_cast<float>(layers.size()), size.x, size.y, size.z});
    // The material is new and has no control textures bound yet, and sync() will not fill them on
    // this path.
    fillControlTextures();
}

// Starts at the coarsest level and refines until the projected height error fits the allowance or
// the distance floor is reached.
int Terrain::chooseLevel(const Chunk& chunk, const Bounds& world,
                         const PieceRequest& request) const {
    const float scale = request.lodScale > 0.0f ? request.lodScale : kDefaultLodScale;
    // At least 1, so a viewer inside the box does not divide by zero.
    const float d = std::max(distanceToBox(request.viewPosition, world), 1.0f);
    // Shadow passes tolerate twice the error, which makes casters coarser than what the camera
    // sees.
    const float allowed = std::max(heightmapPixelError, 0.1f) * (request.shadowPass ? 2.0f : 1.0f);
    // However rough the ground, detail halves with each doubling of distance past the first two
    // chunk widths, which bounds the triangles of any view.
    const Vector3 size = world.size();
    const float near = std::max(size.x, size.z) * kDetailChunks * QualitySettings::lodBias();
    // The finest level allowed at this distance. With near = 128, d = 100 gives 0, d = 200 gives 1
    // and d = 300 gives log2(2.34) = 1.23, cut to 1, plus 1 = 2. It may exceed the last level, in
    // which case the loop below never runs.
    const int floorLevel = d > near ? static_cast<int>(std::log2(d / near)) + 1 : 0;
    int level = levels_ - 1;
    // Height error to pixels: an error of 2 at distance 200 with scale 623 covers 6.23 pixels, so
    // an allowance of 5 asks for a finer level.
    while (level > floorLevel && chunk.error[level] * scale / d > allowed) {
        --level;
    }
    return level;
}

// Builds the mesh for one level on first request and keeps it in the chunk. The reference stays
// good until chunks_ is cleared. Needs level below levels_, so that step divides the chunk evenly.
const Mesh& Terrain::chunkMesh(Chunk& chunk, int level) {
    auto& slot = chunk.lod[level];
    if (slot) {
        return *slot;
    }
    const TerrainData& data = *terrainData;
    const int res = data.heightmapResolution();
    const Vector3& size = data.size();
    const float cellX = size.x / static_cast<float>(res - 1);
    const float cellZ = size.z / static_cast<float>(res - 1);
    const float last = static_cast<float>(res - 1);
    const int step = 1 << level;
    const int n = chunkQuads_ / step;

    auto mesh = std::make_shared<Mesh>("terrain chunk");
    const size_t gridVerts = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
    mesh->vertices.reserve(gridVerts + 4 * static_cast<size_t>(n + 1));
    // Takes heightmap sample coordinates, not chunk-local ones, so neighbouring chunks compute
    // identical positions, normals and uv at shared samples. Normals come from the data rather
    // than this level's triangles, so shading does not depend on the level.
    auto addVertex = [&](int sx, int sy, float drop) {
        mesh->vertices.push_back({static_cast<float>(sx) * cellX, data.getHeight(sx, sy) - drop,
                                  static_cast<float>(sy) * cellZ});
        mesh->normals.push_back(data.sampleNormal(sx, sy));
        mesh->tangents.push_back({1.0f, 0.0f, 0.0f, -1.0f});
        mesh->uv.push_back({static_cast<float>(sx) / last, static_cast<float>(sy) / last});
        return static_cast<uint32_t>(mesh->vertices.size() - 1);
    };
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            addVertex(chunk.x0 + i * step, chunk.y0 + j * step, 0.0f);
        }
    }
    std::vector<uint32_t> indices;
    indices.reserve(static_cast<size_t>(n) * static_cast<size_t>(n) * 6 +
                    4 * static_cast<size_t>(n) * 6);
    // Matches the row-by-row order in which the grid vertices were just added; skirt vertices come
    // after them and are reached by their returned index.
    auto at = [n](int i, int j) { return static_cast<uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Front faces point up in the engine's winding (see mesh.cpp).
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                           at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    // Skirts: each edge's vertices again, lowered, facing away from the chunk.
    struct Edge {
        int i0, j0, di, dj;
        Vector3 outward;
    };
    const Edge edges[] = {{0, 0, 1, 0, {0, 0, -1}},
                          {0, n, 1, 0, {0, 0, 1}},
                          {0, 0, 0, 1, {-1, 0, 0}},
                          {n, 0, 0, 1, {1, 0, 0}}};
    // The top of a skirt reuses the grid's own vertices, so no seam can open there; only the
    // lowered row is added.
    for (const Edge& e : edges) {
        uint32_t prevTop = 0, prevBottom = 0;
        for (int k = 0; k <= n; ++k) {
            const int i = e.i0 + e.di * k, j = e.j0 + e.dj * k;
            const uint32_t top = at(i, j);
            const uint32_t bottom =
                addVertex(chunk.x0 + i * step, chunk.y0 + j * step, chunk.skirt);
            if (k > 0) {
                uint32_t a = prevTop, b = prevBottom, c = bottom, d = top;
                const Vector3& pa = mesh->vertices[a];
                // The operand order follows the grid's winding: the same product on a grid
                // triangle points up. Opposite edges are walked in the same direction, so one of
                // each pair comes out facing inward, and swapping b and d reverses both of its
                // triangles.
                const Vector3 facing = glm::cross(mesh->vertices[c] - pa, mesh->vertices[b] - pa);
                if (glm::dot(facing, e.outward) < 0.0f) {
                    std::swap(b, d);
                }
                indices.insert(indices.end(), {a, b, c, a, c, d});
            }
            prevTop = top;
            prevBottom = bottom;
        }
    }
    mesh->setTriangles(std::move(indices), 0);
    // The chunk's box already spans its full height range and skirt, so it holds for every level.
    mesh->setBounds(chunk.local);
    // Without a render device the mesh is still built and returned, just not uploaded.
    if (RenderDevice::current() != nullptr) {
        mesh->uploadMeshData(true);
    }
    slot = std::move(mesh);
    return *slot;
}

// Adds one piece per visible chunk. Each piece holds a raw pointer to a mesh owned by its chunk,
// so pieces must be used before a later sync() rebuilds the chunks.
void Terrain::collectPieces(const PieceRequest& request, std::vector<RenderPiece>& out) {
    if (!drawHeightmap || !terrainData) {
        return;
    }
    sync();
    const Vector3 origin = getPosition();
    const Matrix4x4 model = glm::translate(Matrix4x4(1.0f), origin);
    for (Chunk& chunk : chunks_) {
        const Bounds world{chunk.local.center + origin, chunk.local.extents};
        // A request without a frustum takes every chunk. Culling comes before chunkMesh(), so
        // chunks out of view cost no mesh building.
        if (request.frustum != nullptr && !request.frustum->intersects(world)) {
            continue;
        }
        const Mesh& mesh = chunkMesh(chunk, chooseLevel(chunk, world, request));
        out.push_back({&mesh, 0, mesh.indexCount(), 0, 0, model, world});
    }
}

// Lists settings only. Chunks, materials and version counters are derived from them, and sync()
// recreates those.
void Terrain::reflect(Reflector& r) {
    r.field("terrainData", terrainData)
        .field("shadowCastingMode", shadowCastingMode)
        .field("receiveShadows", receiveShadows)
        .field("materialTemplate", materialTemplate)
        .field("heightmapPixelError", heightmapPixelError)
        .field("drawHeightmap", drawHeightmap);
}

}  // namespace engine

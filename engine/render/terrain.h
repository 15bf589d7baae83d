#pragma once

#include <memory>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/terrain_data.h"

namespace engine {

class Material;
class Mesh;
class Texture2D;

// Draws a TerrainData as a grid of chunks of 33 × 33 height samples, each culled on its own and
// drawn at the coarsest level of detail (every 2nd, 4th, 8th or 16th sample) whose height error,
// projected at the chunk's distance, stays within heightmapPixelError pixels; past two chunk
// widths (times QualitySettings::lodBias) detail halves with each doubling of the distance
// whatever the error, so rough ground stays affordable. Chunks carry skirts
// hanging from their edges, so neighbours at different levels show no cracks. The terrain sits
// at its object's position (rotation and scale are ignored).
//
// The material is a copy of materialTemplate, or of the shader "Terrain/Splat", kept filled with:
//   vertex streams   position (metres from the terrain's corner), normal, tangent (+x, w = −1),
//                    uv (0..1 across the whole terrain)
//   _Control0        rgba = weights of layers 0..3 (alpha map texel (x, y) at uv (x, y) / size)
//   _Control1        rgba = weights of layers 4..7 (black with four layers or fewer)
//   _Splat0.._Splat7 layer diffuse textures (white when a layer has none)
//   _Normal0.._Normal7 layer normal maps (flat when a layer has none)
//   _NormalPair0..3  with more than four layers: the normal maps of layers 2k and 2k + 1 packed
//                    into one texture (x, y in rg and in ba), which the 8-layer variant samples
//   _SplatN_ST, _NormalN_ST   layer uv = uv * ST.xy + ST.zw: ST.xy = terrain size.xz / tileSize,
//                    ST.zw = tileOffset / tileSize
//   vec4 _TerrainParams       x layer count, yzw terrain size
//   keywords         LAYERS_8 with more than four layers, NORMALMAP_ON when a layer has a normal
//   map
// sharedMaterials[0] is that material; the others are its copies with NO_LAYERS_23, _45 or _67
// enabled, which chunks whose alpha map region gives those layer pairs no weight draw with.
// Terrains cast no shadows unless shadowCastingMode is set (their chunks then cast at a coarser
// level than they draw).
class Terrain : public Renderer {
    ENGINE_COMPONENT(Terrain)
public:
    static constexpr int kChunkQuads = 32;
    static constexpr int kMaxLevels = 5;

    Terrain();
    ~Terrain() override;

    std::shared_ptr<TerrainData> terrainData;
    std::shared_ptr<Material> materialTemplate;
    // Larger draws coarser: the screen error, in pixels, a level of detail may show.
    float heightmapPixelError = 5.0f;
    bool drawHeightmap = true;

    // Surface height at a world point's x and z, relative to the terrain's position.
    float sampleHeight(const Vector3& worldPosition) const;
    Vector3 getPosition() const;

    Bounds bounds() const override;
    void collectPieces(const PieceRequest& request, std::vector<RenderPiece>& out) override;

    // Brings meshes and the material up to date with terrainData now (draws do it otherwise).
    void flush();
    // The material drawn with; null when neither a template nor "Terrain/Splat" exists.
    const std::shared_ptr<Material>& splatMaterial();
    int chunkCount() const { return static_cast<int>(chunks_.size()); }
    // Chunk meshes built so far: a chunk's finer meshes are built the first time the camera
    // comes near, which is loading rather than a steady frame.

    static std::vector<Terrain*> activeTerrains();
    static Terrain* activeTerrain();

    void reflect(Reflector& r) override;

private:
    struct Chunk {
        int x0 = 0;
        int y0 = 0;
        Bounds local;
        float skirt = 0.0f;
        float error[kMaxLevels]{};
        std::shared_ptr<Mesh> lod[kMaxLevels];
        // Into sharedMaterials: the variant without the layers this chunk never shows.
        int materialIndex = 0;
    };

    void sync();
    void rebuildChunks();
    void rebuildMaterial();
    void fillControlTextures();
    void rebuildLayerVariants();
    // The coarsest levels, where chunks are cheap enough to draw 2×2 at a time.
    static constexpr int kGroupedLevels = 3;
    // 2×2 chunks drawn as one when those in view share one of the grouped levels and a
    // material: far fewer draws for the far ground of wide views, at the cost of drawing the
    // group's chunks out of view too (the clip discards them).
    struct Group {
        int chunks[4]{};
        int count = 0;
        Bounds local;
        // By levels_ - 1 - level.
        std::shared_ptr<Mesh> coarse[kGroupedLevels];
    };

    int chooseLevel(const Chunk& chunk, const Bounds& world, const PieceRequest& request) const;
    const Mesh& chunkMesh(Chunk& chunk, int level);
    void appendChunkMesh(const Chunk& chunk, int level, Mesh& mesh,
                         std::vector<uint32_t>& indices) const;
    const Mesh& groupMesh(Group& group, int level);
    // The level and material a group draws at as one, or -1 when its chunks must draw alone.
    int groupLevel(const Group& group, bool shadowPass, bool allSubMeshes, int& material) const;
    void rebuildGroups(int perSide);

    std::vector<Chunk> chunks_;
    std::vector<Group> groups_;
    std::vector<int> chosenLevel_;
    int chunkQuads_ = kChunkQuads;
    int levels_ = 1;
    mutable Bounds localBounds_;
    mutable const TerrainData* boundsFor_ = nullptr;
    mutable uint64_t boundsVersion_ = 0;
    const TerrainData* builtFor_ = nullptr;
    uint64_t heightsVersion_ = 0;
    uint64_t alphaVersion_ = 0;
    uint64_t layersVersion_ = 0;
    std::shared_ptr<Material> builtTemplate_;
    std::shared_ptr<Material> material_;
    std::shared_ptr<Texture2D> control_[2];
    std::shared_ptr<Texture2D> normalPairs_[4];
    // Per control texel, a bit for each of the eight layers with a non-zero weight.
    std::vector<uint8_t> layersShown_;
    std::vector<std::shared_ptr<Material>> variantMaterials_;
    bool warnedNoShader_ = false;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/assets/render_types.h"

namespace engine {

class Texture;

// One texture layer of a terrain's surface, blended by its alpha map weight.
struct TerrainLayer {
    std::shared_ptr<Texture> diffuseTexture;
    std::shared_ptr<Texture> normalMapTexture;
    // World size of one repeat of the textures, and their offset in world units.
    Vector2 tileSize{15.0f, 15.0f};
    Vector2 tileOffset{0.0f, 0.0f};
};

// A terrain's heightmap, alpha maps and texture layers, in the terrain's own space: x and z run
// from 0 to size.x and size.z, heights from 0 to size.y. Samples are addressed (x, y) with y
// along z; arrays are laid out row by row ([y][x], alpha maps [y][x][layer]). Plain data: may be
// built on a worker thread and handed to a Terrain on the main thread.
class TerrainData {
public:
    TerrainData();

    int heightmapResolution() const { return resolution_; }
    // Rounded to 2^n + 1 within 33..4097; heights start flat at 0.
    void setHeightmapResolution(int resolution);
    const Vector3& size() const { return size_; }
    void setSize(const Vector3& size);

    // World height (0..size.y) of a sample; indices are clamped to the map.
    float getHeight(int x, int y) const;
    // Normalised heights (0..1) of a block, [y][x]; an out-of-range block is an engine error.
    std::vector<float> getHeights(int xBase, int yBase, int width, int height) const;
    // Every normalised height, [y][x], without a copy; valid until the heightmap changes.
    std::span<const float> heights() const { return heights_; }
    // Writes normalised heights (clamped to 0..1) laid out [y][x]; false with an engine error
    // when the block leaves the map.
    bool setHeights(int xBase, int yBase, int width, int height, const float* heights);
    // Bilinear world height at normalised (0..1) coordinates.
    float getInterpolatedHeight(float x, float y) const;
    // Unit surface normal at normalised coordinates.
    Vector3 getInterpolatedNormal(float x, float y) const;
    // Slope in degrees (0 flat, 90 vertical) at normalised coordinates.
    float getSteepness(float x, float y) const;
    // World normal at a sample (central differences), for meshes.
    Vector3 sampleNormal(int x, int y) const;
    // Lowest and highest world height in a block of samples (inclusive corners).
    void heightRange(int x0, int y0, int x1, int y1, float& lo, float& hi) const;

    int alphamapResolution() const { return alphaResolution_; }
    // Clamped to 16..2048; weights reset to all of layer 0.
    void setAlphamapResolution(int resolution);
    int alphamapWidth() const { return alphaResolution_; }
    int alphamapHeight() const { return alphaResolution_; }
    // One per terrain layer (at least one).
    int alphamapLayers() const { return alphaLayers_; }
    // Weights are kept as bytes (0..255 for 0..1), the precision the terrain shader reads them
    // at, so reads give back the nearest 1/255 step of what was set.
    std::vector<float> getAlphamaps(int x, int y, int width, int height) const;
    // Weights laid out [y][x][layer]; `layers` must equal alphamapLayers(). False with an engine
    // error on a mismatch or a block outside the map.
    bool setAlphamaps(int x, int y, int width, int height, int layers, const float* weights);
    float alphamapWeight(int x, int y, int layer) const;
    // Every weight as a byte, [y][x][layer], without a copy; valid until the alpha maps change.
    std::span<const uint8_t> alphamapBytes() const { return alpha_; }

    const std::vector<TerrainLayer>& terrainLayers() const { return layers_; }
    // Alpha maps keep the weights of layers that remain; new layers start at 0.
    void setTerrainLayers(std::vector<TerrainLayer> layers);
    // After changing a layer's textures in place.
    void refreshPrototypes() { ++layersVersion_; }

    // In the terrain's space: 0..size in x and z, the heights' range in y.
    Bounds bounds() const;

    // Change counters, for the terrains drawing this data. Heights versions are drawn from one
    // process-wide sequence, so a version never matches a different heightmap (or size), even
    // of another TerrainData at the same address.
    uint64_t heightsVersion() const { return heightsVersion_; }
    uint64_t alphamapsVersion() const { return alphaVersion_; }
    uint64_t layersVersion() const { return layersVersion_; }

private:
    float sample(int x, int y) const;
    // The sample cell holding normalised (x, y) and the position within it, for bilinear reads.
    struct Cell {
        int x, y;
        float tx, ty;
    };
    Cell cellAt(float x, float y) const;
    bool blockInside(int x, int y, int w, int h, int limit, const char* what) const;

    int resolution_ = 33;
    Vector3 size_{1000.0f, 600.0f, 1000.0f};
    std::vector<float> heights_;
    int alphaResolution_ = 256;
    int alphaLayers_ = 1;
    std::vector<uint8_t> alpha_;
    std::vector<TerrainLayer> layers_;
    void heightsChanged();

    uint64_t heightsVersion_ = 0;
    uint64_t alphaVersion_ = 1;
    uint64_t layersVersion_ = 1;
};

}  // namespace engine

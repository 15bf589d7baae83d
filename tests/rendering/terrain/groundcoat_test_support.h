#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "engine/render/assets/terrain_data.h"
#include "engine/render/assets/terrain_generators.h"
#include "rendering/terrain/groundcoat_records.h"

namespace Groundcoat::test {

inline SurfaceTexture fixedTexture(float opacity = 1.0f) {
    SurfaceTexture t;
    t.TextureMode = TextureModes::Fixed;
    t.TextureOpacity = opacity;
    return t;
}

// Default groups with one Fixed texture of opacity 1 each: layers rock 0, grass 1, sand 2,
// snow 3.
inline SurfaceLayers oneFixedEach() {
    SurfaceLayers s;
    s.Rock.SurfaceTextures = {fixedTexture()};
    s.Grass.SurfaceTextures = {fixedTexture()};
    s.Sand.SurfaceTextures = {fixedTexture()};
    s.Snow.SurfaceTextures = {fixedTexture()};
    return s;
}

// Rough hills spanning under-water ground to snow tops, with layers for `layerCount` textures.
inline std::shared_ptr<engine::TerrainData> hills(uint64_t seed, int heightmap, int alphaMap,
                                                  int layerCount, float top = 2400.0f) {
    engine::HillsSettings h;
    h.resolution = heightmap;
    h.size = {1000.0f, top, 1000.0f};
    h.frequency = 3.0f;
    h.octaves = 5;
    h.seed = seed;
    h.paint = false;
    auto data = engine::makeHills(h);
    data->setAlphamapResolution(alphaMap);
    data->setTerrainLayers(std::vector<engine::TerrainLayer>(static_cast<size_t>(layerCount)));
    return data;
}

}  // namespace Groundcoat::test

#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/assets/terrain_data.h"

namespace engine {

struct HillsSettings {
    int resolution = 257;
    Vector3 size{200.0f, 40.0f, 200.0f};
    float frequency = 3.0f;  // hills across the terrain
    int octaves = 5;
    uint64_t seed = 1;
    // Paints three layers (grass, rock, snow) by slope and height when true.
    bool paint = true;
    // A flat disc at the centre (radius as a fraction of the size, height 0..1) to build on.
    float plateauRadius = 0.0f;
    float plateauHeight = 0.2f;
};

// Rolling fractal hills with grass on the flats, rock on the slopes and snow on the tops.
std::shared_ptr<TerrainData> makeHills(const HillsSettings& settings);

// Registers "terrain.hills" {resolution, size, frequency, octaves, paint, plateau: {radius,
// height}} for scene data.
void registerTerrainGenerators();

}  // namespace engine

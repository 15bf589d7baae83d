#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/terrain_data.h"

namespace game {

struct HillWorldLayout;

struct HillWorldTerrainSettings {
    int resolution = 513;
    int alphamapResolution = 512;
    // Mixed with the layout's seed for the ground's noise.
    uint64_t seed = 1;
    // Paints sand, grass, rock and snow layers by height and slope when true.
    bool paint = true;
};

// The ground under every road lies this far below the road's surface, so the road mesh covers
// it without the terrain showing through.
inline constexpr float kRoadBedDepth = 0.15f;

// Hills and mountains for a layout: a valley floor that follows the roads, ranges rising to the
// north and east, the lake's basin below the water level, each road's bed and the hub's plaza
// carved flat and blended back into the ground through cuttings and embankments.
std::shared_ptr<engine::TerrainData> makeHillWorldTerrain(const HillWorldLayout& layout,
                                                          const HillWorldTerrainSettings& settings);

}  // namespace game

#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace game {

// A place and a compass heading: degrees about +y, 0 facing +z, 90 facing +x.
struct RoadPose {
    engine::Vector3 position{0.0f};
    float heading = 0.0f;
};

// One level's road: a centreline through control points (y is the road surface), its width,
// the goal at its end and where the level starts.
struct HillRoad {
    int level = 0;
    float width = 0.0f;
    std::vector<engine::Vector3> points;
    RoadPose goal;
    // Levels that start where the vehicles stand in the scene begin at the hub and have none.
    std::optional<RoadPose> spawn;
    bool fromHub = false;
};

struct HillLake {
    engine::Vector2 center{0.0f};  // x, z
    float radius = 0.0f;
    float depth = 0.0f;
};

// The flat plaza where the vehicles stand in the driving scene.
struct HillHub {
    engine::Vector3 position{0.0f};
    float heading = 0.0f;
    float radius = 0.0f;
};

// The driving world's plan: terrain extent, water, lake, start hub and the roads in level order.
// World coordinates are the terrain's: x and z from 0 to size, heights from 0 to size.y.
struct HillWorldLayout {
    std::string file;
    engine::Vector3 size{0.0f};
    uint64_t seed = 0;
    float waterLevel = 0.0f;
    HillLake lake;
    HillHub hub;
    std::vector<HillRoad> roads;

    // The road of a level (1-based), or null.
    const HillRoad* road(int level) const;
};

// A layout document that cannot be used; the message names the file and the field.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a layout document; `file` names it in errors.
HillWorldLayout parseHillWorldLayout(const nlohmann::json& doc, const std::string& file);
// Reads an asset by its name under the asset folder: "levels/hill_roads" is
// assets/levels/hill_roads.json.
HillWorldLayout loadHillWorldLayout(std::string_view name);

// Registers the scene generators of the driving world:
//   "terrain.hillWorld" {layout, resolution, alphamapResolution, paint}  TerrainData
//   "mesh.road"         {layout, level}                                    Mesh
void registerHillWorldGenerators();

}  // namespace game

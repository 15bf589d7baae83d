#pragma once

#include <cmath>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/terrain_data.h"
#include "game/world/hill_world.h"
#include "game/world/road_curve.h"

namespace game::test {

inline void useGameAssets() {
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
}

// The game's own driving world, read once.
inline const HillWorldLayout& shippedLayout() {
    static const HillWorldLayout layout = [] {
        useGameAssets();
        return loadHillWorldLayout("levels/hill_roads");
    }();
    return layout;
}

inline std::vector<RoadStation> stationsOf(const HillRoad& road) {
    return sampleRoadCentreline(road.points, 2.0f);
}

inline float horizontalDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Ground height at a world position of a terrain whose corner is at the origin.
inline float groundAt(const engine::TerrainData& data, const engine::Vector3& p) {
    return data.getInterpolatedHeight(p.x / data.size().x, p.z / data.size().z);
}

// Smallest difference between two compass headings, in degrees.
inline float headingGap(float a, float b) {
    return std::abs(std::remainder(a - b, 360.0f));
}

}  // namespace game::test

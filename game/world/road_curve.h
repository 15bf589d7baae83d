#pragma once

#include <vector>

#include "engine/math/math.h"

namespace game {

// A point on a road's centreline, on its surface.
struct RoadStation {
    engine::Vector3 position{0.0f};
    // Unit tangent in the direction of travel (climbing or falling with the road).
    engine::Vector3 forward{0.0f, 0.0f, 1.0f};
    // Unit horizontal vector to the driver's right: roads are flat across.
    engine::Vector3 right{1.0f, 0.0f, 0.0f};
    float distance = 0.0f;
};

// The smooth curve through a road's control points (centripetal Catmull-Rom, so tight groups
// of points neither loop nor overshoot), sampled at even distances of about `spacing` metres;
// the first and last stations are the first and last points.
std::vector<RoadStation> sampleRoadCentreline(const std::vector<engine::Vector3>& points,
                                              float spacing = 2.0f);

// What a driver meets on a road.
struct RoadProfile {
    float length = 0.0f;
    // Steepest rise or fall between neighbouring stations, as height over horizontal distance.
    float maxGrade = 0.0f;
    // Total change of heading along the road, in degrees.
    float totalTurn = 0.0f;
};
RoadProfile measureRoad(const std::vector<RoadStation>& stations);

// Compass heading of a direction: degrees about +y in [0, 360), 0 along +z, 90 along +x.
float headingOf(const engine::Vector3& direction);
// The horizontal unit direction of a compass heading.
engine::Vector3 headingDirection(float degrees);

}  // namespace game

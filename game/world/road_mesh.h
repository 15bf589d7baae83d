#pragma once

#include <memory>

namespace engine {
class Mesh;
}

namespace game {

struct HillRoad;

struct RoadMeshSettings {
    float spacing = 2.0f;  // metres between cross-sections
    float kerbWidth = 0.5f;
    float kerbHeight = 0.12f;
    // How far the kerb's outer face reaches down, so no light shows under the road's edges.
    float kerbDepth = 0.4f;
    float textureTile = 8.0f;   // metres per repeat of the asphalt texture
    float stripeLength = 3.0f;  // metres per red and white pair on the kerbs
    // Over this length at each end the road eases down onto the ground it was carved into, so
    // driving on or off it meets no step.
    float endApron = 2.5f;
};

// The ribbon of a road in world space: sub-mesh 0 the asphalt, flat across and following the
// centreline, uv in texture tiles (u across, v along); sub-mesh 1 the kerbs on both edges,
// their top sloping up outward and an outer face reaching below the ground, uv striped along.
// Front faces wind as the engine's primitives do, so the surface is seen from above.
// Both ends ease down to just above the ground's bed (kRoadBedDepth below the surface).
std::shared_ptr<engine::Mesh> makeRoadMesh(const HillRoad& road,
                                           const RoadMeshSettings& settings = {});

}  // namespace game

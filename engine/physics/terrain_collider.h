#pragma once

#include <memory>

#include "engine/physics/collider.h"

namespace engine {

class TerrainData;

// A terrain's heightmap as a static surface, placed like the Terrain component: the object's
// position is the terrain's corner; rotation and scale are ignored. Rebuilt when heights change.
class TerrainCollider : public Collider {
    ENGINE_COMPONENT(TerrainCollider)
public:
    std::shared_ptr<TerrainData> terrainData;

    Kind kind() const override { return Kind::Terrain; }
    ShapeKey shapeKey() const override;
    void reflect(Reflector& r) override;
};

}  // namespace engine

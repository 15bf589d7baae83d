#pragma once

#include <memory>

#include "engine/physics/collider.h"

namespace engine {

class Mesh;

// A static triangle mesh (every sub-mesh) in its object's space, scaled with the object.
class MeshCollider : public Collider {
    ENGINE_COMPONENT(MeshCollider)
public:
    std::shared_ptr<Mesh> sharedMesh;

    Kind kind() const override { return Kind::Mesh; }
    ShapeKey shapeKey() const override;
    void reflect(Reflector& r) override;
};

}  // namespace engine

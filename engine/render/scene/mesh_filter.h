#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {

class Mesh;

// Holds the mesh the object's MeshRenderer draws.
class MeshFilter : public Component {
    ENGINE_COMPONENT(MeshFilter)
public:
    std::shared_ptr<Mesh> mesh;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void setSharedMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

    void reflect(Reflector& r) override;
};

}  // namespace engine

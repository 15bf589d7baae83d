#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {
class GameObject;
class Material;
class Mesh;
class Transform;
}  // namespace engine

namespace rendering {

class CombinedMeshPart;

// The record on a combined shadow mesh's object: one matrix slot per source object, checked
// once per frame and handed to the material as "_meshMatrices" when a slot changed.
class CombinedMesh : public engine::Script {
    ENGINE_COMPONENT(CombinedMesh)
public:
    ~CombinedMesh() override;

    std::shared_ptr<engine::Mesh> mesh;
    int offset = 0;
    int numObjects = 0;
    std::vector<engine::Matrix4x4> transforms;
    std::shared_ptr<engine::Material> combineMaterial;
    std::vector<engine::Ref<engine::GameObject>> sourceList;
    std::vector<engine::Ref<CombinedMeshPart>> partsArray;
    std::vector<engine::Ref<engine::Transform>> partsTransforms;
    bool transformsChanged = false;
    int updateFrequency = 1;
    int sliceIndex = 0;

    // Creates the empty mesh, maxMatrices() zero matrices and an empty source list.
    void Initialize();
    // Sets "_meshMatrices" of combineMaterial to the whole transforms array.
    void UpdateMatrices();

    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace rendering

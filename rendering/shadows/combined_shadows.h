#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/render_types.h"

namespace engine {
class GameObject;
class Shader;
}  // namespace engine

namespace rendering {

class CombinedMesh;
class CombinedMeshPart;

// Replaces the shadow casting of many mesh objects by a few combined meshes drawn only into
// shadow maps; each combined vertex picks its source object's matrix from "_meshMatrices".
// Combines at the end of the frame it is enabled in; gives the shadows back when disabled.
class CombinedShadows : public engine::Script {
    ENGINE_COMPONENT(CombinedShadows)
public:
    ~CombinedShadows() override;

    std::shared_ptr<engine::Shader> combinedMeshShader;
    std::vector<engine::Ref<engine::GameObject>> solidObjectsList;
    std::vector<engine::Ref<engine::GameObject>> alphaTestedObjectsList;
    engine::IndexFormat combinedMeshIndexFormat = engine::IndexFormat::UInt32;

    static constexpr const char* kShaderName = "RE/CombineMesh";
    static constexpr const char* kMissingShaderError =
        "Could not find shader RE/CombineMesh, make sure you attach it to this script or put it "
        "in the always included shaders list !";
    // Summed vertex spans per combined mesh with 16-bit indices.
    static constexpr int kMaxVertices16 = 65500;

    // Matrices per combined mesh for the graphics API the device runs on.
    static int maxMatrices();

    void GatherObjects();
    static int GetNumCombineInstances(const std::vector<engine::Ref<engine::GameObject>>& list);
    // Largest minus smallest vertex index used by the sub-mesh's triangles, plus one; a sub-mesh
    // without triangles gives 1 - vertex count (callers clamp it to 0).
    static int GetSubMeshVertexCount2(const engine::Mesh& mesh, int subMesh);
    static void SplitInstances(const std::vector<engine::CombineInstance>& initial,
                               std::vector<engine::CombineInstance>& forCombine,
                               std::vector<engine::CombineInstance>& remaining,
                               engine::IndexFormat indexFormat);
    std::vector<CombinedMesh*> CombineMeshes(const std::vector<engine::CombineInstance>& instances,
                                             bool mergeSubMeshes, bool useMatrices,
                                             engine::Transform* parent, bool alphaTested,
                                             engine::IndexFormat indexFormat);
    void CombineObjects(const std::vector<engine::Ref<engine::GameObject>>& list, bool useMatrices,
                        engine::Transform* parent, bool isAlphaTested);

    void onEnable() override;
    void onDisable() override;
    void reflect(engine::Reflector& r) override;

private:
    engine::Routine EnableRoutine(unsigned generation);

    // Per instance of the group being combined: its vertex span and its object's list position.
    std::vector<int> instanceSpans_;
    std::vector<int> instancePositions_;
    std::vector<engine::Ref<engine::GameObject>> instanceObjects_;
    // What this component made, for the teardown.
    std::vector<engine::Ref<CombinedMesh>> madeMeshes_;
    std::vector<engine::Ref<CombinedMeshPart>> madeParts_;
    // Bumped by every enable and disable, so a routine from an earlier enabling never combines.
    unsigned generation_ = 0;
};

}  // namespace rendering

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace rendering {

class CombinedMesh;

// Added to a source object of a combined shadow mesh: keeps the object's matrix slot in its
// combined mesh current when the object moves, is enabled, disabled or destroyed.
class CombinedMeshPart : public engine::Script {
    ENGINE_COMPONENT(CombinedMeshPart)
public:
    engine::Ref<CombinedMesh> combinedMesh;
    int index = -1;
    int combineIndex = -1;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void reflect(engine::Reflector& r) override;

    // Writes the object's current local-to-world matrix into its slot and clears the transform's
    // change flag.
    void UpdateManual();
    // Writes the current matrix (true) or the zero matrix (false) into the slot.
    void EnableDisable(bool enable);

private:
    // Into combinedMesh.transforms[index], when the mesh is there and has that slot.
    void writeSlot(const engine::Matrix4x4& matrix);
};

}  // namespace rendering

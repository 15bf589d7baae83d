#include "rendering/shadows/combined_mesh_part.h"

#include "engine/core/field_traits.h"
#include "engine/core/transform.h"
#include "rendering/shadows/combined_mesh.h"

namespace rendering {

void CombinedMeshPart::reflect(engine::Reflector& r) {
    r.field("combinedMesh", combinedMesh).field("index", index).field("combineIndex", combineIndex);
}

void CombinedMeshPart::start() {
    // Clears the flag; a move made between the combining and this first frame still counts.
    if (transform().hasChanged()) {
        UpdateManual();
    }
}

void CombinedMeshPart::onEnable() {
    EnableDisable(true);
}

void CombinedMeshPart::onDisable() {
    EnableDisable(false);
}

void CombinedMeshPart::onDestroy() {
    EnableDisable(false);
    if (CombinedMesh* mesh = combinedMesh.get();
        mesh != nullptr && combineIndex >= 0 &&
        combineIndex < static_cast<int>(mesh->partsArray.size())) {
        mesh->partsArray[static_cast<size_t>(combineIndex)] = nullptr;
    }
}

namespace {

// The slot of `index` in the mesh's array, or null when there is none.
engine::Matrix4x4* slotOf(CombinedMesh* mesh, int index) {
    if (mesh == nullptr || mesh->destroyRequested() || mesh->gameObject().destroyRequested() ||
        index < 0 || index >= static_cast<int>(mesh->transforms.size())) {
        return nullptr;
    }
    return &mesh->transforms[static_cast<size_t>(index)];
}

}  // namespace

void CombinedMeshPart::UpdateManual() {
    writeSlot(transform().localToWorld());
    // An object split over two combined meshes has a part in each, and they share the one change
    // flag cleared here: the enabled siblings take the new matrix now, or they would miss it.
    for (const auto& c : gameObject().components()) {
        auto* sibling = dynamic_cast<CombinedMeshPart*>(c.get());
        if (sibling != nullptr && sibling != this && !sibling->destroyRequested() &&
            sibling->enabled()) {
            sibling->writeSlot(transform().localToWorld());
        }
    }
    transform().setHasChanged(false);
}

void CombinedMeshPart::writeSlot(const engine::Matrix4x4& matrix) {
    CombinedMesh* mesh = combinedMesh.get();
    if (engine::Matrix4x4* slot = slotOf(mesh, index)) {
        *slot = matrix;
        mesh->transformsChanged = true;
    }
}

void CombinedMeshPart::EnableDisable(bool enable) {
    writeSlot(enable ? transform().localToWorld() : engine::Matrix4x4(0.0f));
}

}  // namespace rendering

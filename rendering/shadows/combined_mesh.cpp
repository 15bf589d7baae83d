/*
 * Keeps the matrix slots of a combined mesh in step with its moving parts and passes them to the
 * material. Each frame checks one slice of the parts; a moved part writes its own slot through
 * UpdateManual and raises transformsChanged. The array is then sent once, however many slots
 * changed.
 */
#include "rendering/shadows/combined_mesh.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "rendering/shadows/combined_mesh_part.h"
#include "rendering/shadows/combined_shadows.h"

namespace rendering {

CombinedMesh::~CombinedMesh() = default;

void CombinedMesh::reflect(engine::Reflector& r) {
    r.field("mesh", mesh)
        .field("offset", offset)
        .field("numObjects", numObjects)
        .field("combineMaterial", combineMaterial)
        .field("sourceList", sourceList)
        .field("partsArray", partsArray)
        .field("partsTransforms", partsTransforms)
        .field("transformsChanged", transformsChanged)
        .field("updateFrequency", updateFrequency)
        .field("sliceIndex", sliceIndex);
}

void CombinedMesh::Initialize() {
    mesh = std::make_shared<engine::Mesh>(gameObject().name());
    // The array gets its full length at once because parts ignore an index beyond its end; slots
    // nobody writes stay zero.
    transforms.assign(static_cast<size_t>(CombinedShadows::maxMatrices()), engine::Matrix4x4(0.0f));
    sourceList.clear();
}

void CombinedMesh::UpdateMatrices() {
    if (combineMaterial) {
        combineMaterial->setMatrixArray("_meshMatrices", transforms);
    }
}

void CombinedMesh::update() {
    const int length = static_cast<int>(partsArray.size());
    if (length > 0) {
        // At least 1 frame: a scene value of 0 or less would divide by zero.
        const int frames = std::max(updateFrequency, 1);
        // The last slice also takes the remainder. Ten parts over 3 frames give an each of 3 and
        // the slices 0–2, 3–5 and 6–9. With fewer parts than frames, each is 0 and the last slice
        // checks them all.
        const int each = length / frames;
        const int first = sliceIndex < 1 ? 0 : sliceIndex * each;
        const int count = sliceIndex == frames - 1 ? each + (length - each * frames) : each;
        const int end = std::min(first + count, length);
        for (int i = std::max(first, 0); i < end; ++i) {
            const auto at = static_cast<size_t>(i);
            // Null once the part has been destroyed, since its onDestroy empties the entry.
            CombinedMeshPart* part = partsArray[at].get();
            engine::Transform* t =
                at < partsTransforms.size() ? partsTransforms[at].get() : nullptr;
            // A part switched off keeps its zero matrix even if its object moves meanwhile.
            if (part != nullptr && part->isActiveAndEnabled() && t != nullptr && t->hasChanged()) {
                part->UpdateManual();
            }
        }
        sliceIndex = sliceIndex + 1 >= frames ? 0 : sliceIndex + 1;
    }
    // Runs even without parts to check, and after the loop, so that moves found this frame are
    // sent in the same frame.
    if (transformsChanged) {
        UpdateMatrices();
        transformsChanged = false;
    }
}

}  // namespace rendering

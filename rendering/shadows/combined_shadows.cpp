/*
 * Merges the meshes of many shadow casters into a few combined meshes and undoes that when the
 * component is disabled. onEnable starts a routine that waits for the end of the frame, fills the
 * two object lists if both are empty, then runs CombineObjects on the solid and the alpha-tested
 * list. CombineObjects turns each sub-mesh into an instance, and CombineMeshes cuts the instances
 * into chunks with SplitInstances and builds one CombinedMesh per chunk. Three parallel arrays,
 * instanceSpans_, instancePositions_ and instanceObjects_, then tie each chunk's vertices back to
 * their source objects. madeMeshes_ and madeParts_ remember what was created, for onDisable to
 * take down.
 */
#include "rendering/shadows/combined_shadows.h"

#include <algorithm>
#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/device/system_info.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_mesh_part.h"

namespace rendering {

using engine::GameObject;
using engine::IndexFormat;
using engine::Mesh;
using engine::MeshRenderer;
using engine::Ref;

namespace {

// The mesh a listed object renders with its MeshRenderer, when it can be combined.
const std::shared_ptr<Mesh>* combinableMesh(const GameObject& go) {
    if (go.getComponent<MeshRenderer>() == nullptr) {
        return nullptr;
    }
    // The vertices and triangles are read on the CPU later, so a mesh that is not readable is
    // refused along with a missing or empty one.
    const auto* filter = go.getComponent<engine::MeshFilter>();
    if (filter == nullptr || !filter->mesh || !filter->mesh->isReadable() ||
        filter->mesh->subMeshCount() == 0) {
        return nullptr;
    }
    // Points at the filter's own shared_ptr and adds no reference: use it or copy it before the
    // filter changes or goes away.
    return &filter->mesh;
}

// The vertices an instance lays out: its sub-mesh's span, none for a sub-mesh without triangles
// (whose span formula would give 1 - vertex count).
int spanOf(const engine::CombineInstance& instance) {
    if (!instance.mesh || instance.mesh->indexCount(instance.subMeshIndex) == 0) {
        return 0;
    }
    // Must agree with the number of vertices the merge lays out per instance, since CombineObjects
    // walks the merged vertices by adding up these spans.
    return std::max(CombinedShadows::GetSubMeshVertexCount2(*instance.mesh, instance.subMeshIndex),
                    0);
}

// A plain, case-sensitive substring test: "Nature/SpeedTree" matches, "Nature/Speedtree" does not.
bool containsShaderName(const std::string& name) {
    return name.find("SpeedTree") != std::string::npos ||
           name.find("Hidden/Nature/Tree") != std::string::npos;
}

// An object can carry several parts, one per combined mesh, when its sub-meshes fall into
// different chunks. Matching on the mesh keeps the slot in one chunk from being overwritten by the
// slot in another.
CombinedMeshPart* partFor(const GameObject& go, const CombinedMesh* mesh) {
    for (CombinedMeshPart* part : go.getComponents<CombinedMeshPart>()) {
        if (part->combinedMesh.get() == mesh) {
            return part;
        }
    }
    return nullptr;
}

}  // namespace

// Defaulted here, where the types the header only forward-declares are complete.
CombinedShadows::~CombinedShadows() = default;

// Registers the settings only; the per-instance arrays, the teardown lists and generation_ are
// rebuilt at run time.
void CombinedShadows::reflect(engine::Reflector& r) {
    r.field("combinedMeshShader", combinedMeshShader)
        .field("solidObjectsList", solidObjectsList)
        .field("alphaTestedObjectsList", alphaTestedObjectsList)
        .field("combinedMeshIndexFormat", combinedMeshIndexFormat);
}

// SplitInstances applies this as a cap on instances. Slots are counted per object, and an object
// has at least one instance, so a chunk within the cap cannot need more slots than that.
int CombinedShadows::maxMatrices() {
    // Direct3D 11/12 and the consoles take 1022, Vulkan 980, Direct3D 9 60; every API this
    // engine runs on (OpenGL ES, and the null device) falls under "any other": 200.
    switch (engine::SystemInfo::graphicsDeviceType()) {
        case engine::GraphicsDeviceType::OpenGLES3:
        case engine::GraphicsDeviceType::Null:
            return 200;
    }
    return 200;
}

void CombinedShadows::GatherObjects() {
    engine::World::current().visitAll(false, [this](GameObject& go) {
        // Combined meshes of an earlier enabling, still waiting for the end of the frame.
        if (go.destroyRequested() || go.getComponent<CombinedMesh>() != nullptr) {
            return true;
        }
        for (MeshRenderer* r : go.getComponents<MeshRenderer>()) {
            // Static objects and disabled renderers are left out and keep casting their own
            // shadows.
            if (!r->enabled() || go.isStatic()) {
                continue;
            }
            const auto material = r->sharedMaterial();
            // A renderer without a material or shader counts as solid, so the name is read only
            // when both exist.
            if (material && material->shader() && containsShaderName(material->shader()->name())) {
                alphaTestedObjectsList.emplace_back(&go);
            } else {
                solidObjectsList.emplace_back(&go);
            }
        }
        return true;
    });
}

// Uses the same combinableMesh test as CombineObjects, so the reserved size matches the number of
// instances pushed there.
int CombinedShadows::GetNumCombineInstances(const std::vector<Ref<GameObject>>& list) {
    int count = 0;
    for (const Ref<GameObject>& obj : list) {
        if (obj) {
            if (const auto* mesh = combinableMesh(*obj)) {
                count += (*mesh)->subMeshCount();
            }
        }
    }
    return count;
}

int CombinedShadows::GetSubMeshVertexCount2(const Mesh& mesh, int subMesh) {
    // Both start values lie at the far end, so the first index replaces them. Triangles using
    // indices 4 to 9 give 9 - 4 + 1 = 6, counting indices in between that no triangle uses.
    int lowest = static_cast<int>(mesh.vertices.size());
    int highest = 0;
    for (uint32_t index : mesh.triangles(subMesh)) {
        lowest = std::min(lowest, static_cast<int>(index));
        highest = std::max(highest, static_cast<int>(index));
    }
    return highest - lowest + 1;
}

// Cuts off the longest leading run that fits the limits and hands back the rest in order. Both
// outputs are overwritten while initial is still being read, so neither may be the same vector as
// initial.
void CombinedShadows::SplitInstances(const std::vector<engine::CombineInstance>& initial,
                                     std::vector<engine::CombineInstance>& forCombine,
                                     std::vector<engine::CombineInstance>& remaining,
                                     IndexFormat indexFormat) {
    const size_t limit = static_cast<size_t>(maxMatrices());
    size_t end = initial.size();
    long long vertices = 0;
    // From the second instance on: a chunk always takes at least one, even one whose span alone
    // exceeds the 16-bit limit (its mesh then gets 32-bit indices, see CombineMeshes).
    for (size_t i = 0; i < initial.size(); ++i) {
        vertices += spanOf(initial[i]);
        // With 16-bit indices, spans of 40000, 20000 and 10000 add up to 40000, 60000 and 70000;
        // the last sum passes 65500 at i = 2, so the chunk takes two. With a limit of 200, i = 200
        // ends the chunk after 200 instances.
        if (i > 0 &&
            ((indexFormat == IndexFormat::UInt16 && vertices > kMaxVertices16) || i >= limit)) {
            end = i;
            break;
        }
    }
    const auto split = initial.begin() + static_cast<std::ptrdiff_t>(end);
    forCombine.assign(initial.begin(), split);
    remaining.assign(split, initial.end());
}

// Builds one game object with a CombinedMesh per chunk until no instance is left. 450 small
// instances at a limit of 200 become chunks of 200, 200 and 50, with offsets 0, 200 and 400. An
// empty input gives an empty result.
std::vector<CombinedMesh*> CombinedShadows::CombineMeshes(
    const std::vector<engine::CombineInstance>& instances, bool mergeSubMeshes, bool useMatrices,
    engine::Transform* parent, bool alphaTested, IndexFormat indexFormat) {
    std::vector<CombinedMesh*> result;
    std::vector<engine::CombineInstance> rest = instances;
    std::vector<engine::CombineInstance> chunk;
    std::vector<engine::CombineInstance> next;
    int offset = 0;
    for (int k = 0; !rest.empty(); ++k) {
        // Each pass takes at least one instance from a non-empty rest, which is what makes this
        // loop end.
        SplitInstances(rest, chunk, next, indexFormat);
        GameObject* go = GameObject::create("Combined Mesh For Shadows " + std::to_string(k) +
                                                (alphaTested ? " - AlphaTest" : " - Solid"),
                                            parent);
        auto* combined = go->addComponent<CombinedMesh>();
        // Recorded before the merge, so the teardown also finds a mesh whose merge fails.
        madeMeshes_.emplace_back(combined);
        combined->Initialize();
        // Index of the chunk's first instance in the whole list; CombineObjects uses it to find
        // the chunk's entries in the per-instance arrays.
        combined->offset = offset;
        combined->numObjects = static_cast<int>(chunk.size());
        result.push_back(combined);

        combined->mesh->setIndexFormat(indexFormat);
        if (!combined->mesh->combineMeshes(chunk, mergeSubMeshes, useMatrices,
                                           engine::CombineLayout::SubMeshSpans)) {
            engine::Log::error("CombinedShadows: " + go->name() +
                               " could not be merged and stays empty");
        }
        // The merge can raise the format on its own, so it is read back here rather than assumed
        // from the request.
        if (indexFormat == IndexFormat::UInt16 &&
            combined->mesh->indexFormat() == IndexFormat::UInt32) {
            engine::Log::warning("CombinedShadows: " + go->name() + " holds one sub-mesh of " +
                                 std::to_string(combined->mesh->vertices.size()) +
                                 " vertices, more than 16-bit indices reach; it uses 32-bit "
                                 "indices");
        }
        offset += static_cast<int>(chunk.size());
        // The leftover becomes the next input; the old one lands in next, which the following
        // split overwrites.
        rest.swap(next);
    }
    return result;
}

void CombinedShadows::CombineObjects(const std::vector<Ref<GameObject>>& list, bool useMatrices,
                                     engine::Transform* parent, bool isAlphaTested) {
    if (list.empty()) {
        return;
    }
    std::vector<engine::CombineInstance> instances;
    instances.reserve(static_cast<size_t>(GetNumCombineInstances(list)));
    // The arrays describe one group at a time. Entries left from the solid list would shift the
    // offsets of the alpha-tested one.
    instanceSpans_.clear();
    instancePositions_.clear();
    instanceObjects_.clear();
    // Positions count the combinable objects only, so slots stay below maxMatrices().
    int position = 0;
    for (const Ref<GameObject>& obj : list) {
        GameObject* go = obj.get();
        if (go == nullptr) {
            continue;
        }
        const auto* mesh = combinableMesh(*go);
        if (mesh == nullptr) {
            engine::Log::warning("CombinedShadows: \"" + go->name() +
                                 "\" has no mesh renderer with a readable mesh; not combined");
            continue;
        }
        // The combined mesh casts for this object from now on; left on, the object would be drawn
        // into the shadow maps twice.
        go->getComponent<MeshRenderer>()->shadowCastingMode = engine::ShadowCastingMode::Off;
        const engine::Matrix4x4 matrix = go->transform().localToWorld();
        // All sub-meshes of an object share one position, and so one matrix. An object with three
        // sub-meshes at position 5 adds three instances that all carry 5.
        for (int s = 0; s < (*mesh)->subMeshCount(); ++s) {
            instances.push_back({*mesh, s, matrix});
            instanceSpans_.push_back(spanOf(instances.back()));
            instancePositions_.push_back(position);
            instanceObjects_.emplace_back(go);
        }
        ++position;
    }

    const std::vector<CombinedMesh*> combined =
        CombineMeshes(instances, true, useMatrices, parent, isAlphaTested, combinedMeshIndexFormat);

    for (CombinedMesh* cm : combined) {
        const auto first = static_cast<size_t>(cm->offset);
        const auto last = first + static_cast<size_t>(cm->numObjects);
        // Slots restart at 0 in each combined mesh. If a chunk begins with the object at position
        // 150, the object at 152 gets slot 2. An object cut in two by a chunk border gets a slot
        // in both meshes.
        const int base = instancePositions_[first];
        Mesh& mesh = *cm->mesh;
        std::vector<engine::Vector2> uv2 = mesh.uv2;
        // The slots are written by index below, so uv2 needs an entry for every vertex.
        if (uv2.size() < mesh.vertices.size()) {
            uv2.assign(mesh.vertices.size(), engine::Vector2(0.0f));
        }
        engine::Bounds bounds{engine::Vector3(0.0f), engine::Vector3(0.0f)};
        size_t cursor = 0;
        for (size_t i = first; i < last; ++i) {
            GameObject* go = instanceObjects_[i].get();
            const int slot = instancePositions_[i] - base;
            // Reuses the part an earlier sub-mesh of the same object added for this mesh, so one
            // object does not write its slot through two parts.
            CombinedMeshPart* part = partFor(*go, cm);
            if (part == nullptr) {
                part = go->addComponent<CombinedMeshPart>();
                madeParts_.emplace_back(part);
            }
            part->combinedMesh = cm;
            part->index = slot;
            // Keeps an object with several sub-meshes in the list once; the arrays built from it
            // below rely on that.
            if (std::find(cm->sourceList.begin(), cm->sourceList.end(), go) ==
                cm->sourceList.end()) {
                cm->sourceList.emplace_back(go);
            }
            bounds.encapsulate(go->getComponent<MeshRenderer>()->bounds());
            const size_t span = static_cast<size_t>(instanceSpans_[i]);
            // Instances lie one after another in the merged mesh. Spans 6 and 4 with slots 0 and 1
            // give vertices 0 to 5 the value 0 and 6 to 9 the value 1. The size check covers a
            // merge that failed and left fewer vertices than the spans add up to.
            for (size_t v = cursor; v < cursor + span && v < uv2.size(); ++v) {
                uv2[v].x = static_cast<float>(slot);
            }
            cursor += span;
        }
        mesh.uv2 = std::move(uv2);
        // Drawn only into shadow maps: the caster shader reads positions, the matrix slot in uv2
        // and, for alpha-tested casters, uv; the other streams would only take memory.
        mesh.normals = {};
        mesh.tangents = {};
        mesh.colors = {};
        if (!isAlphaTested) {
            mesh.uv = {};
        }
        mesh.setBounds(bounds);
        mesh.markChanged();
        mesh.uploadMeshData(false);

        cm->combineMaterial = std::make_shared<engine::Material>(combinedMeshShader);
        cm->combineMaterial->name = cm->gameObject().name();
        if (isAlphaTested) {
            cm->combineMaterial->enableKeyword("ENABLE_ALPHA_TEST");
            if (!cm->sourceList.empty()) {
                // One material draws the whole chunk, so a single texture serves all its casters:
                // that of the last material on the first source.
                const auto* r = cm->sourceList.front()->getComponent<MeshRenderer>();
                if (r != nullptr && !r->sharedMaterials.empty() && r->sharedMaterials.back()) {
                    if (auto texture = r->sharedMaterials.back()->getTexture("_MainTex")) {
                        cm->combineMaterial->setTexture("_MainTex", std::move(texture));
                    }
                }
            }
        }

        cm->gameObject().addComponent<engine::MeshFilter>()->mesh = cm->mesh;
        auto* renderer = cm->gameObject().addComponent<MeshRenderer>();

        // Both arrays run parallel to sourceList. A part's combineIndex is its place in them,
        // while its index is the matrix slot.
        cm->partsArray.assign(cm->sourceList.size(), nullptr);
        cm->partsTransforms.assign(cm->sourceList.size(), nullptr);
        for (size_t e = 0; e < cm->sourceList.size(); ++e) {
            GameObject* go = cm->sourceList[e].get();
            // Cannot be null here: the loop over the instances gave every object in sourceList a
            // part for this mesh.
            CombinedMeshPart* part = partFor(*go, cm);
            // The order matters: the zero matrix for a switched-off object has to be written after
            // the current one, or it would be overwritten.
            part->UpdateManual();
            // A listed object that is switched off keeps its zero matrix until it is enabled.
            if (!part->isActiveAndEnabled()) {
                part->EnableDisable(false);
            }
            cm->partsArray[e] = part;
            cm->partsTransforms[e] = &go->transform();
            part->combineIndex = static_cast<int>(e);
        }
        cm->transformsChanged = true;
        renderer->setSharedMaterial(cm->combineMaterial);
        renderer->shadowCastingMode = engine::ShadowCastingMode::ShadowsOnly;
    }
}

void CombinedShadows::onEnable() {
    // The new number goes to the routine by value, so a later enable or disable makes the
    // routine's copy stale.
    startRoutine(EnableRoutine(++generation_));
}

engine::Routine CombinedShadows::EnableRoutine(unsigned generation) {
    co_await engine::endOfFrame();
    // Disabled (and maybe enabled again) before this frame ended: that enabling's own routine,
    // or none, combines.
    if (generation != generation_ || !isActiveAndEnabled()) {
        co_return;
    }
    // Lists filled by hand take precedence. Gathered lists are kept too, so a later enabling
    // combines the same objects without searching again.
    if (solidObjectsList.empty() && alphaTestedObjectsList.empty()) {
        GatherObjects();
    }
    if (!combinedMeshShader) {
        combinedMeshShader = engine::Shader::find(kShaderName);
        // Leaving here is harmless to the shadows: no source has been switched off yet, so the
        // objects go on casting themselves.
        if (!combinedMeshShader) {
            engine::Log::error(kMissingShaderError);
            co_return;
        }
    }
    CombineObjects(solidObjectsList, false, nullptr, false);
    CombineObjects(alphaTestedObjectsList, false, nullptr, true);
}

// Gives the shadows back to the sources, then destroys the combined objects and the parts. The
// sources are reached through each mesh's sourceList, so they are restored before its object is
// destroyed.
void CombinedShadows::onDisable() {
    ++generation_;
    stopAllRoutines();
    for (const Ref<CombinedMesh>& ref : madeMeshes_) {
        CombinedMesh* cm = ref.get();
        if (cm == nullptr) {
            continue;
        }
        for (const Ref<GameObject>& source : cm->sourceList) {
            if (source) {
                if (auto* r = source->getComponent<MeshRenderer>()) {
                    r->shadowCastingMode = engine::ShadowCastingMode::On;
                }
            }
        }
        // Freed at the end of the frame; not drawn from now on, as the sources cast again.
        if (auto* r = cm->gameObject().getComponent<MeshRenderer>()) {
            r->setEnabled(false);
        }
        engine::destroy(&cm->gameObject());
    }
    for (const Ref<CombinedMeshPart>& part : madeParts_) {
        engine::destroy(part.get());
    }
    // The next enabling builds its own set, so a later teardown must not meet these entries again.
    madeMeshes_.clear();
    madeParts_.clear();
}

}  // namespace rendering

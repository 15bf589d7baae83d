/*
 * Copies scenery objects and merges their meshes into fewer renderers. Copying walks the object
 * tree recursively and shares meshes and materials by pointer. Merging first sorts mesh parts into
 * groups by square and material, then builds one object per group, and last disables the source
 * renderers. Because groups are keyed by material pointer, copies that share a material can merge,
 * while equal but separate materials stay apart.
 */
#include "ambience/object_copy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/transform.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"

namespace ambience {
namespace {

// Copies one object under `parent`, then calls itself for each child with the new transform as
// parent. Only local transforms are copied, so a root copied with no parent takes the original's
// local position as its world position.
engine::GameObject* copyInto(const engine::GameObject& original, engine::Transform* parent) {
    engine::GameObject* copy = engine::GameObject::create(original.name(), parent);
    copy->setTag(original.tag());
    copy->setLayer(original.layer());
    const engine::Transform& from = original.transform();
    engine::Transform& to = copy->transform();
    to.setLocalPosition(from.localPosition());
    to.setLocalRotation(from.localRotation());
    to.setLocalScale(from.localScale());
    if (const auto* filter = original.getComponent<engine::MeshFilter>()) {
        copy->addComponent<engine::MeshFilter>()->mesh = filter->mesh;
    }
    if (const auto* renderer = original.getComponent<engine::MeshRenderer>()) {
        auto* r = copy->addComponent<engine::MeshRenderer>();
        r->sharedMaterials = renderer->sharedMaterials;
        r->shadowCastingMode = renderer->shadowCastingMode;
        r->receiveShadows = renderer->receiveShadows;
    }
    for (size_t i = 0; i < from.childCount(); ++i) {
        const engine::GameObject& child = from.child(i)->gameObject();
        engine::GameObject* c = copyInto(child, &to);
        // The caller sets a child's active state after its whole subtree is built. The root's own
        // state is not copied, so a copy of an inactive template is not switched off by this
        // function.
        c->setActive(child.activeSelf());
    }
    return copy;
}

}  // namespace

engine::GameObject* copyScenery(const engine::GameObject& original) {
    return copyInto(original, nullptr);
}

void mergeScenery(const std::vector<engine::GameObject*>& objects, float chunkSize) {
    // One merged renderer in the making. It holds the material by shared pointer, which keeps the
    // raw pointer used in the index key valid.
    struct Group {
        std::shared_ptr<engine::Material> material;
        engine::ShadowCastingMode shadows = engine::ShadowCastingMode::On;
        bool receiveShadows = true;
        int layer = 0;
        std::vector<engine::CombineInstance> parts;
    };
    // Keyed by square and material, in first-seen order so a seeded forest merges the same way.
    std::map<std::tuple<int, int, const engine::Material*>, size_t> index;
    std::vector<Group> groups;
    std::vector<engine::MeshRenderer*> merged;
    // Keeps the divisions below away from zero when the chunk size is zero or negative.
    const float size = std::max(chunkSize, 1e-3f);
    for (engine::GameObject* object : objects) {
        const engine::Vector3 p = object->transform().position();
        // Floor, not truncation, keeps squares the same size across the origin: with size 20, x =
        // -5 gives square -1 and x = 5 gives square 0, where truncation would put both in 0.
        const int cx = static_cast<int>(std::floor(p.x / size));
        const int cz = static_cast<int>(std::floor(p.z / size));
        for (engine::MeshRenderer* r : object->getComponentsInChildren<engine::MeshRenderer>()) {
            const auto* filter = r->gameObject().getComponent<engine::MeshFilter>();
            // Disabled renderers draw nothing, so they are left out. This also keeps renderers
            // merged by an earlier call from being merged again.
            if (!r->enabled() || filter == nullptr || !filter->mesh) {
                continue;
            }
            // A submesh needs a material in the same slot: three submeshes with two materials give
            // two parts, and surplus materials are ignored.
            const int count =
                std::min(filter->mesh->subMeshCount(), static_cast<int>(r->sharedMaterials.size()));
            for (int k = 0; k < count; ++k) {
                const std::shared_ptr<engine::Material>& m = r->sharedMaterials[k];
                if (!m) {
                    continue;
                }
                const auto key = std::make_tuple(cx, cz, m.get());
                // The value offered is the index the next group will get. A new key stores it and
                // the group is pushed at that index; a known key ignores it and returns the
                // existing group's index. The first part seen sets the group's shadow settings and
                // layer.
                auto [it, added] = index.try_emplace(key, groups.size());
                if (added) {
                    groups.push_back(
                        {m, r->shadowCastingMode, r->receiveShadows, r->gameObject().layer(), {}});
                }
                groups[it->second].parts.push_back(
                    {filter->mesh, k, r->transform().localToWorld()});
            }
            merged.push_back(r);
        }
    }
    for (Group& g : groups) {
        auto mesh = std::make_shared<engine::Mesh>("merged scenery");
        if (!mesh->combineMeshes(g.parts, true, true)) {
            continue;
        }
        // The parts carry their local-to-world matrices, so the merged object needs no position of
        // its own.
        engine::GameObject* go = engine::GameObject::create("Merged scenery");
        go->setLayer(g.layer);
        go->addComponent<engine::MeshFilter>()->mesh = std::move(mesh);
        auto* r = go->addComponent<engine::MeshRenderer>();
        r->sharedMaterials = {g.material};
        r->shadowCastingMode = g.shadows;
        r->receiveShadows = g.receiveShadows;
    }
    for (engine::MeshRenderer* r : merged) {
        r->setEnabled(false);
    }
}

}  // namespace ambience

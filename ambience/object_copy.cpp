#include "ambience/object_copy.h"

#include "engine/core/transform.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/renderer.h"

namespace ambience {
namespace {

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
        c->setActive(child.activeSelf());
    }
    return copy;
}

}  // namespace

engine::GameObject* copyScenery(const engine::GameObject& original) {
    return copyInto(original, nullptr);
}

}  // namespace ambience

/*
 * Connects a scene node's components, layer and active flag with the current world. Both
 * addComponent paths end in attach, which stores the component before the world hears of it.
 * setActive and setLayer report to the world, whose hierarchy version decides whether
 * activeInHierarchy may reuse its cached answer. visitSubtree walks the transforms with its own
 * stack instead of recursion.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
    // Scripts first, the transform last: hooks are over by now, only memory is freed here.
    while (components_.size() > 1) {
        // clear() leaves the order of destruction open, so the loop frees from the back.
        components_.pop_back();
    }
    components_.clear();
}

GameObject* GameObject::create(std::string name, Transform* parent) {
    World& world = World::current();
    return world.createObject(world.activeScene(), std::move(name), parent);
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::engineError("layer " + std::to_string(layer) + " of \"" + this->name() +
                         "\" is outside 0..31");
        // The old layer stays, so layer_ remains a valid bit index for a 32-bit mask.
        return;
    }
    if (layer_ != layer && World::exists()) {
        World::current().hierarchyChanged();
    }
    layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
    // Cached until any object's active flag or parent changes: asked for every renderer,
    // light and script of every frame.
    const uint64_t version = world_ != nullptr ? world_->hierarchyVersion() : 0;
    // Version 0 stands for no world. It is also the initial activeVersion_, which must not count
    // as a hit.
    if (version != 0 && activeVersion_ == version) {
        return activeCached_;
    }
    const Transform* parent = transform_->parent();
    // Climbs until an ancestor is inactive, has a current answer or is the root, and fills the
    // caches on the way back. With inactive root A over B and C, asking B caches A, and C stops
    // there.
    const bool active =
        activeSelf_ && (parent == nullptr || parent->gameObject().activeInHierarchy());
    activeVersion_ = version;
    activeCached_ = active;
    return active;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    const bool parentActive =
        transform_->parent() == nullptr || transform_->parent()->gameObject().activeInHierarchy();
    activeSelf_ = active;
    if (world_ != nullptr) {
        world_->hierarchyChanged();
    }
    // Under an inactive parent the effective state does not change, so only the flag is stored.
    // The notice follows the new flag, so code it runs sees the new state.
    if (parentActive && World::exists()) {
        World::current().activationChanged(*this, active);
    }
}

Component* GameObject::addComponent(std::string_view typeName) {
    const TypeRegistry::TypeInfo* info = TypeRegistry::instance().find(typeName);
    if (info == nullptr) {
        return nullptr;
    }
    auto c = info->create();
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    World::current().componentAttached(ref);
}

void GameObject::removeComponent(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it != components_.end()) {
        // Held here so that the destructor runs after erase, when the list no longer contains the
        // component.
        std::unique_ptr<Component> owned = std::move(*it);
        components_.erase(it);
    }
}

void GameObject::visitSubtree(bool includeInactive, FunctionRef<bool(GameObject&)> visit) const {
    if (!includeInactive && !activeInHierarchy()) {
        return;
    }
    // Most subtrees fit the fixed part, so a walk allocates nothing.
    std::array<GameObject*, 64> fixed;
    size_t inFixed = 0;
    std::vector<GameObject*> overflow;
    auto push = [&](GameObject* go) {
        // Once overflow holds anything, pushes go there and pops take from it first, which keeps
        // last in, first out.
        if (overflow.empty() && inFixed < fixed.size()) {
            fixed[inFixed++] = go;
        } else {
            overflow.push_back(go);
        }
    };
    push(const_cast<GameObject*>(this));
    while (inFixed > 0 || !overflow.empty()) {
        GameObject* go = nullptr;
        if (!overflow.empty()) {
            go = overflow.back();
            overflow.pop_back();
        } else {
            go = fixed[--inFixed];
        }
        if (!visit(*go)) {
            return;
        }
        const Transform& t = go->transform();
        // Pushed last to first, so children A, B, C are visited in that order. The stack holds
        // plain pointers: visit must not free an object still waiting on it.
        for (size_t i = t.childCount(); i-- > 0;) {
            GameObject& child = t.child(i)->gameObject();
            if (includeInactive || child.activeSelf()) {
                push(&child);
            }
        }
    }
}

void GameObject::destroyNow() {
    World::current().destroyGameObjectNow(*this);
}

GameObject* GameObject::find(std::string_view nameOrPath) {
    return World::current().find(nameOrPath);
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    auto all = World::current().findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    return World::current().findAllWithTag(tag);
}

void dontDestroyOnLoad(GameObject* obj) {
    if (obj != nullptr) {
        World::current().moveToPersistent(*obj);
    }
}

}  // namespace engine

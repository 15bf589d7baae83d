#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/function_ref.h"
#include "engine/core/object.h"

namespace engine {

class Component;
class Scene;
class Transform;
class World;

enum HideFlags : unsigned {
    HideNone = 0,
    HideInHierarchy = 1,
    DontSave = 2,
    HideAndDontSave = HideInHierarchy | DontSave,
};

// A node of a scene: name, tag, layer, active flag, one transform and an ordered list of
// components. Created through GameObject::create (owned by the world, freed by destroy).
class GameObject : public Object {
public:
    // A new active object at the root of the active scene, or under `parent`.
    static GameObject* create(std::string name, Transform* parent = nullptr);
    ~GameObject() override;

    Transform& transform() const { return *transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    bool isStatic() const { return isStatic_; }
    void setStatic(bool s) { isStatic_ = s; }
    unsigned hideFlags() const { return hideFlags_; }
    void setHideFlags(unsigned flags) { hideFlags_ = flags; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Scene* scene() const { return scene_; }

    template <class T>
    T* addComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // Adds a component by its registered type name; null when the name is unknown.
    Component* addComponent(std::string_view typeName);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyRequested()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        getComponents(out);
        return out;
    }
    // Into the caller's vector (cleared first), so per-frame code reuses its capacity.
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        out.clear();
        forEachComponent<T>([&out](T& t) { out.push_back(&t); });
    }
    // Calls `visit` with each component of type T, in order, without gathering them; `visit`
    // must not add or remove components of this object.
    template <class T, class Visit>
    void forEachComponent(Visit&& visit) const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyRequested()) {
                visit(*t);
            }
        }
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Visits this object and its descendants depth first until `visit` returns false; inactive
    // subtrees only when asked.
    void visitSubtree(bool includeInactive, FunctionRef<bool(GameObject&)> visit) const;

    // Active objects only, as a player's game sees them: a name, or a path "/A/B" from a root.
    static GameObject* find(std::string_view nameOrPath);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

protected:
    void destroyNow() override;

private:
    friend class World;
    friend class Transform;
    explicit GameObject(std::string name);
    void attach(std::unique_ptr<Component> c);
    void removeComponent(Component* c);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool isStatic_ = false;
    unsigned hideFlags_ = HideNone;
    Scene* scene_ = nullptr;
    World* world_ = nullptr;
    // activeInHierarchy() as of the world's hierarchy version in activeVersion_.
    mutable uint64_t activeVersion_ = 0;
    mutable bool activeCached_ = false;
};

void dontDestroyOnLoad(GameObject* obj);

}  // namespace engine

template <class T>
T* engine::Component::getComponent() const {
    return gameObject_->getComponent<T>();
}

#include "engine/core/transform.h"

template <class T>
T* engine::GameObject::getComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    visitSubtree(includeInactive, [&found](GameObject& go) {
        found = go.getComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> engine::GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    visitSubtree(includeInactive, [&out](GameObject& go) {
        for (T* t : go.getComponents<T>()) {
            out.push_back(t);
        }
        return true;
    });
    return out;
}

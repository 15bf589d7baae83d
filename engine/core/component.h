#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Collider;
class GameObject;
class Reflector;
class Transform;

// Declares a component type's name for the registry, the scene files and the debug dump.
#define ENGINE_COMPONENT(Type)                      \
public:                                             \
    static constexpr const char* kTypeName = #Type; \
    const char* typeName() const override {         \
        return kTypeName;                           \
    }

// Something attached to a game object.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    virtual const char* typeName() const = 0;
    // Lists the fields scene data may set and the operations controls may call.
    virtual void reflect(Reflector&) {}

    template <class T>
    T* getComponent() const;

protected:
    void destroyNow() override;

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
};

// The kinds of behaviour a world keeps listed while they are active and enabled in a live
// scene, so the frame visits only those instead of every one ever made.
enum class ListedKind : unsigned char { None, Renderer, Light, Camera, Collider, Count };

class World;

// A component that can be switched on and off.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    ListedKind listedKind() const { return listedKind_; }
    // Whether this behaviour is in its world's list of its kind right now.
    bool isListed() const { return listedIn_ != nullptr; }

protected:
    // Called from a subclass's constructor: this behaviour joins its world's list of `kind`
    // while it is active and enabled in a live scene.
    void listAs(ListedKind kind) { listedKind_ = kind; }

private:
    friend class World;
    bool enabled_ = true;
    ListedKind listedKind_ = ListedKind::None;
    World* listedIn_ = nullptr;
};

struct RoutineSlot;

// The base of every game component: lifecycle hooks, routines and delayed calls.
class Script : public Behaviour {
public:
    ~Script() override;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onWillRenderObject() {}
    virtual void onPointerDown() {}

    // Runs the routine at once up to its first suspension; it then ends with this component or
    // when its object is deactivated.
    void startRoutine(Routine routine);
    void stopAllRoutines();
    size_t routineCount() const;

    // Cancels every delayed call scheduled on this component.
    void cancelInvoke();

    bool awoken() const { return awoken_; }

private:
    friend class World;
    bool awoken_ = false;
    bool started_ = false;
    std::vector<std::shared_ptr<RoutineSlot>> routines_;
};

// Runs the named operation of `self` once, `delaySeconds` of scaled game time from now:
// invoke(this, "CallToPlay", 1.3f). Scheduling never cancels earlier calls.
void invoke(Script* self, std::string_view operation, float delaySeconds);

}  // namespace engine

#include "engine/core/game_object.h"

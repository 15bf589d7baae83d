#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/function_ref.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"

namespace engine {

struct RoutineSlot {
    Routine::Handle handle;
    Script* owner = nullptr;
    bool running = false;
    bool stopped = false;
    ~RoutineSlot();
};

// The objects of the running game and their lifecycle: scenes, hooks in order, routines,
// delayed calls and deferred destroys. One exists per engine; World::current() reaches it.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& current();
    static bool exists();

    Scene& activeScene() { return *active_; }
    // Holds the objects kept across scene loads.
    Scene& persistentScene() { return *persistent_; }

    GameObject* createObject(Scene& scene, std::string name, Transform* parent);
    // Makes `next` the active scene: the old scene's objects are destroyed (their hooks run),
    // then the new scene's active objects awake and enable in execution order.
    void replaceActiveScene(std::unique_ptr<Scene> next);
    // Frees a scene that never went live, without running hooks.
    void discardScene(std::unique_ptr<Scene> scene);
    void moveToPersistent(GameObject& root);

    // Active objects only; a name (first in tree order) or a path "/A/B".
    GameObject* find(std::string_view nameOrPath) const;
    // Includes inactive objects, for tools and scripts.
    GameObject* findIncludingInactive(std::string_view nameOrPath) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    std::vector<Script*> liveScripts() const;
    // The same scripts, visited in place without gathering them.
    void forEachLiveScript(FunctionRef<void(Script&)> visit) const;
    // Depth first over every object of the active and persistent scenes.
    void visitAll(bool includeInactive, FunctionRef<bool(GameObject&)> visit) const;

    // Frame phases, in the order the engine runs them.
    void runStarts();
    void runUpdates();
    void runDelayedCalls();
    void runRoutines();
    void runLateUpdates();
    void runEndOfFrameRoutines();
    void flushDestroys();

    // Plumbing for GameObject, Component and Script.
    void componentAttached(Component& c);
    void activationChanged(GameObject& go, bool nowActive);
    void enabledChanged(Behaviour& b);
    void queueDestroy(Object* obj);
    void destroyGameObjectNow(GameObject& go);
    void destroyComponentNow(Component& c);
    void scheduleInvoke(Script& s, std::string_view op, float delay);
    void cancelInvokes(Script& s);
    void startRoutine(Script& s, Routine routine);
    void stopRoutines(Script& s);

    size_t pendingInvokeCount() const { return invokes_.size(); }

    // Behaviours of `kind` that are active and enabled in a live scene, in the order they got
    // there.
    const std::vector<Behaviour*>& listed(ListedKind kind) const {
        return listed_[static_cast<size_t>(kind)];
    }
    void setListed(Behaviour& b, bool listed);

    // Grows with every change that can change which components are active and enabled, where
    // they sit in the hierarchy or on which layer: activation, enabling, parents, components
    // added or destroyed, layers, scene switches. Cached active states and the physics world's
    // membership look again when it moves.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    void hierarchyChanged() { ++hierarchyVersion_; }

private:
    struct DelayedCall {
        Ref<Script> target;
        std::string op;
        double due;
        uint64_t seq;
    };

    void activateScript(Script& s);
    void deactivateScript(Script& s);
    void resume(const std::shared_ptr<RoutineSlot>& slot);
    void mergeAddedScripts();
    void callHook(Script& s, void (Script::*hook)(), const char* hookName);
    void freeSubtree(GameObject& go);
    // Lists or unlists a non-script behaviour after its object's state changed (scripts follow
    // their onEnable and onDisable).
    void refreshListing(Behaviour& b);
    void unlistSubtree(GameObject& go);

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<Ref<Script>> scripts_;
    std::vector<Ref<Script>> added_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<DelayedCall> invokes_;
    uint64_t invokeSeq_ = 0;
    std::vector<std::shared_ptr<RoutineSlot>> routines_;
    // The routines one pass resumes, kept between frames for its capacity.
    std::vector<std::shared_ptr<RoutineSlot>> resuming_;
    World* previous_ = nullptr;
    std::array<std::vector<Behaviour*>, static_cast<size_t>(ListedKind::Count)> listed_;
    uint64_t hierarchyVersion_ = 1;
};

}  // namespace engine

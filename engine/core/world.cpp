/*
 * Runs the life cycle of objects and scripts across an active and a persistent scene. A new script
 * waits in added_ and is awoken at once if its object is live and active; runStarts() then merges
 * it into scripts_ by execution order, and the update passes skip it until it has started. Hooks
 * are game code that may create or destroy objects, so the passes walk by index or over collected
 * lists and check references again before use. Delayed calls and routines wait in their own lists
 * and are measured against the scaled clock. Queued destroys take effect in flushDestroys().
 */
#include "engine/core/world.h"

#include <algorithm>
#include <exception>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

// Held by the engine's context.
struct CurrentWorld {
    World* value = nullptr;
};
World*& currentWorld() {
    return Context::current().state<CurrentWorld>().value;
}

// Scaled-time comparisons tolerate the rounding of summed frame times.
constexpr double kTimeTolerance = 1e-6;

// typeid on a reference gives the script's actual class, so a derived script has its own order.
// The script must still exist.
int orderOf(const Script& s) {
    return TypeRegistry::instance().executionOrder(typeid(s));
}

// Gates the hooks: objects without a scene, or in one that is still being built or is being
// discarded, run none.
bool isLive(const GameObject& go) {
    return go.scene() != nullptr && go.scene()->isLive();
}

std::string describe(const Script& s) {
    return std::string(s.typeName()) + " on \"" + s.gameObject().name() + "\"";
}

}  // namespace

// The slot owns the coroutine frame. Code that destroys the frame earlier must also empty the
// handle, or it would be destroyed twice.
RoutineSlot::~RoutineSlot() {
    if (handle) {
        handle.destroy();
    }
}

namespace detail {
int64_t currentFrame() {
    return Time::frameCount();
}
double currentScaledTime() {
    return Time::timeAsDouble();
}
}  // namespace detail

World::World()
    : active_(std::make_unique<Scene>("Untitled", -1)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      previous_(currentWorld()) {
    // The former world was saved in previous_ before this one becomes current, so worlds nest and
    // must end in the reverse order of their making.
    active_->live_ = true;
    persistent_->live_ = true;
    currentWorld() = this;
}

World::~World() {
    // Teardown runs no game hooks: the process or test is ending.
    active_->live_ = false;
    persistent_->live_ = false;
    // A script's own list can still hold a slot after the clear below, so the mark is what tells
    // it the routine is over.
    for (auto& slot : routines_) {
        slot->stopped = true;
    }
    routines_.clear();
    // The scenes go while this world is still the current one; only then is the former world
    // restored.
    active_.reset();
    persistent_.reset();
    currentWorld() = previous_;
}

// Ends the process when there is no world; callers that may run without one ask exists() first.
World& World::current() {
    if (currentWorld() == nullptr) {
        std::terminate();
    }
    return *currentWorld();
}

bool World::exists() {
    return currentWorld() != nullptr;
}

// The parent's scene wins over the scene passed in, so that a child and its parent share one
// owner. The returned pointer is borrowed; the scene's owned_ map holds the object.
GameObject* World::createObject(Scene& scene, std::string name, Transform* parent) {
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject* go = owned.get();
    Scene& home = parent != nullptr && parent->gameObject().scene() != nullptr
                      ? *parent->gameObject().scene()
                      : scene;
    go->scene_ = &home;
    go->world_ = this;
    home.owned_.emplace(go, std::move(owned));
    // The Transform is wired by hand and comes first among the components. Links are set directly
    // rather than through setParent, as a new object has no world pose to keep and its matrix
    // starts out stale.
    auto t = std::make_unique<Transform>();
    go->transform_ = t.get();
    t->gameObject_ = go;
    go->components_.push_back(std::move(t));
    if (parent != nullptr) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    } else {
        home.roots_.push_back(go);
    }
    return go;
}

void World::visitAll(bool includeInactive, FunctionRef<bool(GameObject&)> visit) const {
    // A subtree walk covers one root only, so the visitor's false is remembered here to stop the
    // remaining roots and the second scene. The visitor must not add or remove roots, since the
    // root lists are iterated in place.
    bool going = true;
    for (const Scene* scene : {active_.get(), persistent_.get()}) {
        for (GameObject* root : scene->roots_) {
            if (!going) {
                return;
            }
            root->visitSubtree(includeInactive, [&](GameObject& go) {
                going = visit(go);
                return going;
            });
        }
    }
}

namespace {

GameObject* findIn(const World& world, std::string_view nameOrPath, bool includeInactive,
                   const Scene& active, const Scene& persistent) {
    std::string_view path = nameOrPath;
    // A name without a slash matches at any depth, and the first hit in visiting order wins,
    // active scene before persistent.
    if (path.find('/') == std::string_view::npos) {
        GameObject* found = nullptr;
        world.visitAll(includeInactive, [&](GameObject& go) {
            if (go.name() == path) {
                found = &go;
                return false;
            }
            return true;
        });
        return found;
    }
    // A leading slash pins the search to roots: "/Player" finds only a root, "Player" an object
    // anywhere. "UI/Panel/Button" splits into the root "UI" and the rest "Panel/Button".
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    for (const Scene* scene : {&active, &persistent}) {
        for (GameObject* root : scene->rootObjects()) {
            if (root->name() != rootName) {
                continue;
            }
            GameObject* go = root;
            if (!rest.empty()) {
                Transform* t = root->transform().find(rest);
                go = t != nullptr ? &t->gameObject() : nullptr;
            }
            // Transform::find also returns inactive objects, so activity is checked on the result.
            // On a miss the loop goes on to the next root of the same name.
            if (go != nullptr && (includeInactive || go->activeInHierarchy())) {
                return go;
            }
        }
    }
    return nullptr;
}

}  // namespace

GameObject* World::find(std::string_view nameOrPath) const {
    return findIn(*this, nameOrPath, false, *active_, *persistent_);
}

GameObject* World::findIncludingInactive(std::string_view nameOrPath) const {
    return findIn(*this, nameOrPath, true, *active_, *persistent_);
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    visitAll(false, [&](GameObject& go) {
        if (go.compareTag(tag)) {
            out.push_back(&go);
        }
        return true;
    });
    return out;
}

// The pointers are a snapshot, good only until something frees a script.
std::vector<Script*> World::liveScripts() const {
    std::vector<Script*> out;
    forEachLiveScript([&out](Script& s) { out.push_back(&s); });
    return out;
}

void World::forEachLiveScript(FunctionRef<void(Script&)> visit) const {
    // By index: a visit may add scripts.
    for (const auto* list : {&scripts_, &added_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            if (Script* s = (*list)[i].get();
                s != nullptr && !s->destroyRequested() && isLive(s->gameObject())) {
                visit(*s);
            }
        }
    }
}

// An exception derived from std::exception ends here as a log line, so one failing script does not
// stop the pass for the others.
void World::callHook(Script& s, void (Script::*hook)(), const char* hookName) {
    try {
        (s.*hook)();
    } catch (const std::exception& e) {
        Log::engineError(describe(s) + " failed in " + hookName + ": " + e.what());
    }
}

void World::activateScript(Script& s) {
    if (!s.awoken_) {
        // Set before the call, so that an awake which leads back here does not run twice.
        s.awoken_ = true;
        callHook(s, &Script::awake, "awake");
    }
    // Checked after awake, which may have disabled the script, asked for its destruction or
    // switched its object off. A disabled script is still awoken; its onEnable comes when it is
    // enabled.
    if (s.enabled() && !s.destroyRequested() && s.gameObject().activeInHierarchy()) {
        setListed(s, true);
        callHook(s, &Script::onEnable, "onEnable");
    }
}

void World::deactivateScript(Script& s) {
    // Routines and listing are gone before onDisable runs. A script that is already disabled had
    // its onDisable in enabledChanged, so it gets no second one.
    stopRoutines(s);
    setListed(s, false);
    if (s.awoken_ && s.enabled()) {
        callHook(s, &Script::onDisable, "onDisable");
    }
}

void World::setListed(Behaviour& b, bool listed) {
    // listedIn_ is non-null exactly while the behaviour is in a list, which makes repeated calls
    // harmless and keeps it from being listed twice.
    if (b.listedKind_ == ListedKind::None || (b.listedIn_ != nullptr) == listed) {
        return;
    }
    if (listed) {
        listed_[static_cast<size_t>(b.listedKind_)].push_back(&b);
        b.listedIn_ = this;
    } else {
        // Through the world that holds it: a behaviour may outlive the world being current.
        std::erase(b.listedIn_->listed_[static_cast<size_t>(b.listedKind_)], &b);
        b.listedIn_ = nullptr;
    }
}

void World::refreshListing(Behaviour& b) {
    // Scripts are left out because activateScript and deactivateScript list them in step with
    // their hooks.
    if (b.listedKind_ == ListedKind::None || dynamic_cast<Script*>(&b) != nullptr) {
        return;
    }
    setListed(b, b.enabled() && isLive(b.gameObject()) && b.gameObject().activeInHierarchy());
}

void World::componentAttached(Component& c) {
    hierarchyChanged();
    auto* s = dynamic_cast<Script*>(&c);
    if (s == nullptr) {
        if (auto* b = dynamic_cast<Behaviour*>(&c)) {
            refreshListing(*b);
        }
        return;
    }
    // Not put into scripts_ directly: a pass may be walking that list by index, and an insertion
    // would shift the entries under it.
    added_.emplace_back(s);
    // In a scene that is not live yet the script stays unawoken until replaceActiveScene reaches
    // it.
    if (isLive(c.gameObject()) && c.gameObject().activeInHierarchy()) {
        activateScript(*s);
    }
}

void World::activationChanged(GameObject& go, bool nowActive) {
    hierarchyChanged();
    if (!isLive(go)) {
        return;
    }
    // Only the part of the subtree whose own flags are on changes state.
    std::vector<Script*> scripts;
    go.visitSubtree(false, [&](GameObject& node) {
        for (Behaviour* b : node.getComponents<Behaviour>()) {
            if (auto* s = dynamic_cast<Script*>(b)) {
                scripts.push_back(s);
            } else {
                refreshListing(*b);
            }
        }
        return true;
    });
    if (!nowActive) {
        // visitSubtree skips inactive objects, and `go` is now inactive: collect by hand.
        scripts.clear();
        std::function<void(GameObject&)> collect = [&](GameObject& node) {
            for (Behaviour* b : node.getComponents<Behaviour>()) {
                if (auto* s = dynamic_cast<Script*>(b)) {
                    scripts.push_back(s);
                } else {
                    refreshListing(*b);
                }
            }
            Transform& t = node.transform();
            for (size_t i = 0; i < t.childCount(); ++i) {
                // A child whose own flag is off was inactive before as well, so nothing changes
                // for it or for what lies below it.
                if (t.child(i)->gameObject().activeSelf()) {
                    collect(t.child(i)->gameObject());
                }
            }
        };
        collect(go);
    }
    // Hooks run only once the walk is complete, because they may add, move or remove objects in
    // the subtree.
    for (Script* s : scripts) {
        Ref<Script> alive(s);
        if (!alive) {
            continue;
        }
        if (nowActive) {
            activateScript(*s);
        } else {
            deactivateScript(*s);
        }
    }
}

void World::enabledChanged(Behaviour& b) {
    hierarchyChanged();
    auto* s = dynamic_cast<Script*>(&b);
    if (s == nullptr) {
        refreshListing(b);
        return;
    }
    // On an inactive object the flag alone changes; activateScript reads it when the object comes
    // on.
    if (!isLive(b.gameObject()) || !b.gameObject().activeInHierarchy()) {
        return;
    }
    // awake has to come before the first onEnable, and activateScript calls them in that order.
    if (!s->awoken_) {
        activateScript(*s);
        return;
    }
    // Unlike deactivateScript, this leaves the script's routines running when it is disabled.
    setListed(*s, b.enabled());
    if (b.enabled()) {
        callHook(*s, &Script::onEnable, "onEnable");
    } else {
        callHook(*s, &Script::onDisable, "onDisable");
    }
}

void World::queueDestroy(Object* obj) {
    destroyQueue_.emplace_back(obj);
}

void World::flushDestroys() {
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> queue;
        // Destroying runs hooks that may queue more, so the batch is swapped out and the outer
        // loop takes the new entries next. An object queued twice is skipped the second time, as
        // its reference is empty by then.
        queue.swap(destroyQueue_);
        for (auto& ref : queue) {
            if (Object* obj = ref.get()) {
                destroyImmediate(obj);
            }
        }
    }
    // Erasing shifts the indexes, so this belongs between the passes over scripts_, not inside
    // one.
    std::erase_if(scripts_, [](const Ref<Script>& r) { return !r; });
}

// Frees without running script hooks; callers that owe them run them first. The reference passed
// in is dead once the object's entry has been released.
void World::freeSubtree(GameObject& go) {
    hierarchyChanged();
    Transform& t = go.transform();
    // Each recursive call takes its object out of this children list, which is what ends the loop.
    while (!t.children_.empty()) {
        freeSubtree(t.children_.back()->gameObject());
    }
    Scene* scene = go.scene_;
    if (t.parent_ != nullptr) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else if (scene != nullptr) {
        std::erase(scene->roots_, &go);
    }
    if (scene != nullptr) {
        auto it = scene->owned_.find(&go);
        if (it != scene->owned_.end()) {
            // Moved out so that the map entry is gone before the object's destructor runs at the
            // end of this block.
            std::unique_ptr<GameObject> owned = std::move(it->second);
            scene->owned_.erase(it);
        }
    }
}

void World::destroyGameObjectNow(GameObject& go) {
    hierarchyChanged();
    Ref<GameObject> self(&go);
    std::vector<Script*> scripts;
    go.visitSubtree(true, [&](GameObject& node) {
        for (Script* s : node.getComponents<Script>()) {
            scripts.push_back(s);
        }
        return true;
    });
    if (isLive(go)) {
        // Two passes: the whole subtree gets its onDisable before the first onDestroy, so an
        // onDestroy does not meet siblings that are still enabled. Scripts on inactive objects
        // were deactivated earlier and are skipped here.
        for (Script* s : scripts) {
            Ref<Script> alive(s);
            if (alive && s->gameObject().activeInHierarchy()) {
                deactivateScript(*s);
            }
        }
        for (Script* s : scripts) {
            Ref<Script> alive(s);
            // A script that never awoke gets no onDestroy.
            if (alive && s->awoken_) {
                callHook(*s, &Script::onDestroy, "onDestroy");
            }
        }
    }
    // A hook may have destroyed this same object already.
    if (self) {
        freeSubtree(go);
    }
}

void World::destroyComponentNow(Component& c) {
    hierarchyChanged();
    Ref<Component> self(&c);
    if (auto* s = dynamic_cast<Script*>(&c); s != nullptr && isLive(c.gameObject())) {
        if (c.gameObject().activeInHierarchy()) {
            deactivateScript(*s);
        }
        // onDisable may have freed the component, so the reference is tested again here and once
        // more before removal.
        if (self && s->awoken_) {
            callHook(*s, &Script::onDestroy, "onDestroy");
        }
    }
    if (self) {
        c.gameObject().removeComponent(&c);
    }
}

void World::replaceActiveScene(std::unique_ptr<Scene> next) {
    hierarchyChanged();
    // Held as references from the start: a root's onDisable may destroy other roots at once
    // (objects a component made for itself).
    std::vector<Ref<GameObject>> oldRoots(active_->roots_.begin(), active_->roots_.end());
    for (const Ref<GameObject>& root : oldRoots) {
        if (root) {
            destroyGameObjectNow(*root);
        }
    }
    // The old objects have run their hooks by now, and the new scene becomes live only here, so
    // the hooks of the two scenes do not mix. The new scene must not be null.
    active_ = std::move(next);
    active_->live_ = true;

    std::vector<Script*> scripts;
    for (GameObject* root : active_->roots_) {
        // Inactive objects are passed over; their scripts awake when the object is first
        // activated.
        root->visitSubtree(false, [&](GameObject& node) {
            for (Behaviour* b : node.getComponents<Behaviour>()) {
                if (auto* s = dynamic_cast<Script*>(b)) {
                    scripts.push_back(s);
                } else {
                    refreshListing(*b);
                }
            }
            return true;
        });
    }
    // Scripts are gathered first and then sorted, so execution order rules over hierarchy order.
    // The sort is stable: scripts of equal order awake in the order they were visited.
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const Script* a, const Script* b) { return orderOf(*a) < orderOf(*b); });
    std::vector<Ref<Script>> refs(scripts.begin(), scripts.end());
    for (auto& ref : refs) {
        // An earlier awake may have destroyed this script or switched its object off.
        if (Script* s = ref.get(); s != nullptr && s->gameObject().activeInHierarchy()) {
            activateScript(*s);
        }
    }
}

void World::discardScene(std::unique_ptr<Scene> scene) {
    hierarchyChanged();
    if (scene == nullptr) {
        return;
    }
    // Objects of a scene that is not live get no hooks.
    scene->live_ = false;
    // Copied because freeSubtree removes each root from the scene's own list.
    std::vector<GameObject*> roots = scene->roots_;
    for (GameObject* root : roots) {
        freeSubtree(*root);
    }
}

void World::moveToPersistent(GameObject& go) {
    // The whole tree moves, even when the call names an object deep inside it, since a child
    // cannot live in another scene than its parent.
    GameObject* root = &go.transform().root()->gameObject();
    Scene* from = root->scene_;
    if (from == persistent_.get() || from == nullptr) {
        return;
    }
    std::erase(from->roots_, root);
    persistent_->roots_.push_back(root);
    // Ownership moves along with the scene pointer; an entry left behind would be freed together
    // with the old scene.
    root->visitSubtree(true, [&](GameObject& node) {
        auto it = from->owned_.find(&node);
        if (it != from->owned_.end()) {
            persistent_->owned_.emplace(&node, std::move(it->second));
            from->owned_.erase(it);
        }
        node.scene_ = persistent_.get();
        return true;
    });
}

void World::mergeAddedScripts() {
    if (added_.empty()) {
        return;
    }
    // The binary search below needs every entry's order; freed scripts have none.
    std::erase_if(scripts_, [](const Ref<Script>& r) { return !r; });
    for (auto& ref : added_) {
        Script* s = ref.get();
        if (s == nullptr) {
            continue;
        }
        const int order = orderOf(*s);
        // upper_bound places a script after those of equal order, so ties keep the order of
        // attachment: with orders [0, 0, 5], a new 0 goes to index 2.
        auto pos = std::upper_bound(scripts_.begin(), scripts_.end(), order,
                                    [](int o, const Ref<Script>& r) { return o < orderOf(*r); });
        scripts_.insert(pos, ref);
    }
    added_.clear();
}

// Must run before the update passes, which skip scripts that have not started. A script that is
// disabled now is tried again at each later call.
void World::runStarts() {
    mergeAddedScripts();
    for (size_t i = 0; i < scripts_.size(); ++i) {
        Script* s = scripts_[i].get();
        if (s != nullptr && !s->started_ && !s->destroyRequested() && isLive(s->gameObject()) &&
            s->isActiveAndEnabled()) {
            // Set before the hook, so a start that throws is not repeated.
            s->started_ = true;
            callHook(*s, &Script::start, "start");
        }
    }
}

void World::runUpdates() {
    for (size_t i = 0; i < scripts_.size(); ++i) {
        Script* s = scripts_[i].get();
        // A script attached or first enabled during this pass has not started, so its first update
        // waits for the next runStarts.
        if (s != nullptr && s->started_ && isLive(s->gameObject()) && s->isActiveAndEnabled()) {
            callHook(*s, &Script::update, "update");
        }
    }
}

// A pass of its own, so a lateUpdate sees the results of the update pass before it.
void World::runLateUpdates() {
    for (size_t i = 0; i < scripts_.size(); ++i) {
        Script* s = scripts_[i].get();
        if (s != nullptr && s->started_ && isLive(s->gameObject()) && s->isActiveAndEnabled()) {
            callHook(*s, &Script::lateUpdate, "lateUpdate");
        }
    }
}

void World::scheduleInvoke(Script& s, std::string_view op, float delay) {
    // Due in scaled time, so a time scale of 0 holds the call back. At time 2.0 a delay of 0.5 is
    // due at 2.5; the sequence number settles ties.
    invokes_.push_back(
        {Ref<Script>(&s), std::string(op), Time::timeAsDouble() + delay, ++invokeSeq_});
}

void World::cancelInvokes(Script& s) {
    std::erase_if(invokes_, [&](const DelayedCall& c) { return c.target.get() == &s; });
}

void World::runDelayedCalls() {
    // Ten frames of 0.1 add up to slightly less than 1.0; without the tolerance a call due at 1.0
    // would slip to the next frame.
    const double now = Time::timeAsDouble() + kTimeTolerance;
    const uint64_t cutoff = invokeSeq_;
    // Due calls leave invokes_ before one of them runs. A call they schedule, even with no delay,
    // therefore waits for the next pass.
    std::vector<DelayedCall> due;
    std::erase_if(invokes_, [&](DelayedCall& c) {
        if (!c.target) {
            return true;
        }
        if (c.due <= now && c.seq <= cutoff) {
            due.push_back(std::move(c));
            return true;
        }
        return false;
    });
    // After a long frame several calls may be due at once: one due at 1.2 runs before one due at
    // 1.4, whichever was scheduled first.
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& call : due) {
        // An earlier call in this batch may have freed the target.
        Script* s = call.target.get();
        if (s == nullptr) {
            continue;
        }
        std::string error;
        try {
            if (!callOp(*s, call.op, OpArg{}, &error)) {
                Log::engineError("delayed call on " + describe(*s) + ": " + error);
            }
        } catch (const std::exception& e) {
            Log::engineError(describe(*s) + " failed in " + call.op + ": " + e.what());
        }
    }
}

void World::startRoutine(Script& s, Routine routine) {
    // From here this function owns the coroutine frame, so the refusal below has to destroy it.
    Routine::Handle h = routine.release();
    if (!h) {
        return;
    }
    if (!s.gameObject().activeInHierarchy() || !isLive(s.gameObject())) {
        h.destroy();
        Log::engineError("routine of " + describe(s) + " not started: its object is inactive");
        return;
    }
    auto slot = std::make_shared<RoutineSlot>();
    slot->handle = h;
    slot->owner = &s;
    // Both lists share the slot: the script's is used to stop its routines, the world's to resume
    // them.
    s.routines_.push_back(slot);
    routines_.push_back(slot);
    // Resumed at once, so the code up to the first wait runs inside this call.
    resume(slot);
}

void World::stopRoutines(Script& s) {
    for (auto& slot : s.routines_) {
        slot->stopped = true;
        // A routine may stop itself, for example by switching off its own object. Its frame cannot
        // be destroyed while it runs, so it is only marked, and resume() destroys it once control
        // is back.
        if (!slot->running && slot->handle) {
            slot->handle.destroy();
            slot->handle = {};
        }
    }
    s.routines_.clear();
}

void World::resume(const std::shared_ptr<RoutineSlot>& slot) {
    if (slot->stopped || !slot->handle) {
        return;
    }
    // Clears the wait that was just met, so it is not tested again.
    slot->handle.promise().wait = {};
    slot->running = true;
    slot->handle.resume();
    slot->running = false;
    const bool done = slot->handle.done();
    if (done) {
        // An exception in the routine is kept in its promise, so it has to be read before the
        // frame is destroyed below.
        if (auto error = slot->handle.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::engineError("routine of " + std::string(slot->owner->typeName()) +
                                 " failed: " + e.what());
            } catch (...) {
                Log::engineError("routine failed");
            }
        }
    }
    if (done || slot->stopped) {
        slot->handle.destroy();
        slot->handle = {};
        // If it was stopped, stopRoutines has already cleared the owner's list, and the owner may
        // be gone, so it is left alone.
        if (!slot->stopped) {
            std::erase(slot->owner->routines_, slot);
        }
        slot->stopped = true;
    }
}

void World::runRoutines() {
    // A routine may start others while it runs: walk a copy.
    std::vector<std::shared_ptr<RoutineSlot>>& snapshot = resuming_;
    // The copied pointers keep the slots alive through the walk, and the member keeps its capacity
    // from frame to frame. runEndOfFrameRoutines uses the same buffer, so neither may run inside
    // the other.
    snapshot.assign(routines_.begin(), routines_.end());
    const double now = Time::timeAsDouble() + kTimeTolerance;
    const int64_t frame = Time::frameCount();
    for (auto& slot : snapshot) {
        if (slot->stopped || !slot->handle) {
            continue;
        }
        const RoutineWait& w = slot->handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::None:
                ready = true;
                break;
            case RoutineWait::Kind::Seconds:
                ready = w.until <= now;
                break;
            case RoutineWait::Kind::NextFrame:
                // A wait begun in frame 7 is over in frame 8 at the earliest.
                ready = frame > w.afterFrame;
                break;
            case RoutineWait::Kind::Operation:
                ready = w.operation == nullptr || w.operation->isDone();
                break;
            // Left waiting here; runEndOfFrameRoutines resumes these.
            case RoutineWait::Kind::EndOfFrame:
                break;
        }
        if (ready) {
            resume(slot);
        }
    }
    snapshot.clear();
    // Finished and stopped slots are dropped after the walk, since stopRoutines and resume() only
    // mark them.
    std::erase_if(routines_, [](const auto& s) { return s->stopped || !s->handle; });
}

void World::runEndOfFrameRoutines() {
    std::vector<std::shared_ptr<RoutineSlot>>& waiting = resuming_;
    waiting.clear();
    // Collected before the first one resumes, so a routine that waits for the end of the frame
    // again is held until the next call instead of running twice. One stopped by another in the
    // batch is skipped by resume().
    for (auto& slot : routines_) {
        if (!slot->stopped && slot->handle &&
            slot->handle.promise().wait.kind == RoutineWait::Kind::EndOfFrame) {
            waiting.push_back(slot);
        }
    }
    for (auto& slot : waiting) {
        resume(slot);
    }
    waiting.clear();
    std::erase_if(routines_, [](const auto& s) { return s->stopped || !s->handle; });
}

}  // namespace engine

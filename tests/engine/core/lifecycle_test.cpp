/*
 * Drives scripts through creation, activation, frames, destruction and scene switches, and
 * compares the exact order in which their hooks ran. Probes write "name.hook" entries into a
 * shared trace, which a test clears to drop the entries of its setup, and frames(n) moves the
 * engine on. Longer scenarios are tables whose cases share one world, so a case has to remove what
 * it made before the next begins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using LifecycleTest = CoreTest;

TEST_F(LifecycleTest, CreationAwakesAndEnablesThenStartRunsOnceBeforeTheFirstUpdate) {
    spawn("A");
    spawn("B");
    EXPECT_THAT(trace(), ElementsAre("A.awake", "A.onEnable", "B.awake", "B.onEnable"));

    trace().clear();
    frames(2);
    // The phases go across all scripts, not script by script: both starts, both updates, then both
    // late updates. The second frame has no start entries.
    EXPECT_THAT(trace(), ElementsAre("A.start", "B.start", "A.update", "B.update", "A.lateUpdate",
                                     "B.lateUpdate", "A.update", "B.update", "A.lateUpdate",
                                     "B.lateUpdate"));
}

TEST_F(LifecycleTest, ScriptCreatedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    Probe* a = spawn("A");
    a->whenUpdated = [](Probe& self) {
        // Cleared on the first call, or A would spawn another B in the second frame.
        self.whenUpdated = nullptr;
        spawn("B");
    };
    trace().clear();
    frames(2);
    // B awakes and is enabled inside A's update, but its start waits for frame 2, and until then
    // it gets no lateUpdate either.
    EXPECT_THAT(trace(),
                ElementsAre("A.start", "A.update", "B.awake", "B.onEnable", "A.lateUpdate",
                            "B.start", "A.update", "B.update", "A.lateUpdate", "B.lateUpdate"));
}

// Each case builds P with a child C (flags as given), adds a Probe to both, then runs the steps.
// The expected trace starts at the moment the probes are added.
TEST_F(LifecycleTest, ActivationEnablingAndDestroyRunTheMatchingHooks) {
    struct Case {
        const char* name;
        bool parentActive;
        bool childActive;
        std::vector<std::string> steps;
        std::vector<std::string> expected;
    };
    // The parent comes first here because its probe is added first. The case with an inactive
    // parent expects the same list, since activation also goes from parent to child.
    const std::vector<std::string> created{"P.awake", "P.onEnable", "C.awake", "C.onEnable"};
    // Takes the first list by value, so appending leaves the shared one above unchanged for the
    // next case.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"inactive parent: nothing awakes until it is activated", false, true, {"P.on"}, created},
        {"inactive child awakes on its own activation and starts the next frame",
         true,
         false,
         {"frame", "C.on", "frame"},
         {"P.awake", "P.onEnable", "P.start", "C.awake", "C.onEnable", "C.start"}},
        {"re-activation runs onEnable again, not awake or start",
         true,
         true,
         {"frame", "P.off", "P.on", "frame"},
         join(created,
              {"P.start", "C.start", "P.onDisable", "C.onDisable", "P.onEnable", "C.onEnable"})},
        {"a child switched off stays off when its parent comes back",
         true,
         true,
         {"C.off", "P.off", "P.on"},
         join(created, {"C.onDisable", "P.onDisable", "P.onEnable"})},
        {"disabling a behaviour runs onDisable, enabling it onEnable",
         true,
         true,
         {"P.disable", "P.enable"},
         join(created, {"P.onDisable", "P.onEnable"})},
        {"a disabled behaviour awakes on activation without onEnable",
         false,
         true,
         {"P.disable", "P.on"},
         {"P.awake", "C.awake", "C.onEnable"}},
        {"destroy runs onDisable, then onDestroy",
         true,
         true,
         {"P.destroyNow"},
         join(created, {"P.onDisable", "C.onDisable", "P.onDestroy", "C.onDestroy"})},
        {"destroying a deactivated object runs onDestroy without a second onDisable",
         true,
         true,
         {"P.off", "P.destroyNow"},
         join(created, {"P.onDisable", "C.onDisable", "P.onDestroy", "C.onDestroy"})},
        {"an object that was never active is destroyed without hooks",
         false,
         true,
         {"P.destroyNow"},
         {}},
        {"moving a child out from under an inactive parent awakes it",
         false,
         true,
         {"C.toRoot"},
         {"C.awake", "C.onEnable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* p = GameObject::create("P");
        GameObject* child = GameObject::create("C", &p->transform());
        // The flags are set before the probes are added, so these calls leave no hooks in the
        // trace.
        p->setActive(c.parentActive);
        child->setActive(c.childActive);
        // The refs tell after the steps whether the objects still exist; the raw pointers cannot.
        Ref<GameObject> pRef(p);
        Ref<GameObject> cRef(child);
        trace().clear();
        p->addComponent<Probe>();
        child->addComponent<Probe>();
        // Holds raw pointers, so a case must not name an object in a step that follows its
        // destruction.
        std::map<std::string, GameObject*> objects{{"P", p}, {"C", child}};
        for (const std::string& step : c.steps) {
            if (step == "frame") {
                frames(1);
                continue;
            }
            // "P.off" splits into the object "P" and the verb "off". "frame" has no dot and is
            // handled above.
            const size_t dot = step.find('.');
            GameObject* go = objects.at(step.substr(0, dot));
            const std::string verb = step.substr(dot + 1);
            if (verb == "on" || verb == "off") {
                go->setActive(verb == "on");
            } else if (verb == "enable" || verb == "disable") {
                go->getComponent<Probe>()->setEnabled(verb == "enable");
            } else if (verb == "destroyNow") {
                destroyImmediate(go);
            } else if (verb == "toRoot") {
                go->transform().setParent(nullptr);
            } else {
                // FAIL leaves the whole test, so a misspelt verb also ends the cases after it.
                FAIL() << "unknown step " << step;
            }
        }
        // The expected lists hold no update or lateUpdate entries even where a step runs a frame,
        // hence the narrower lifecycleTrace() in place of trace().
        EXPECT_THAT(lifecycleTrace(), ElementsAreArray(c.expected));
        // C is handled separately because after "toRoot" it no longer goes away with P. An object
        // destroyed by the steps has an empty ref and is skipped.
        for (Ref<GameObject>* r : {&cRef, &pRef}) {
            if (*r) {
                destroyImmediate(r->get());
            }
        }
    }
}

TEST_F(LifecycleTest, DisabledOrInactiveScriptsGetNoUpdates) {
    struct Case {
        const char* name;
        // Both callbacks get the parent and the probe, so one loop can switch the script off at
        // any of the three levels.
        std::function<void(GameObject& parent, Probe& probe)> off;
        std::function<void(GameObject& parent, Probe& probe)> on;
    };
    const Case cases[] = {
        {"component disabled", [](GameObject&, Probe& p) { p.setEnabled(false); },
         [](GameObject&, Probe& p) { p.setEnabled(true); }},
        {"own object deactivated", [](GameObject&, Probe& p) { p.gameObject().setActive(false); },
         [](GameObject&, Probe& p) { p.gameObject().setActive(true); }},
        {"parent deactivated", [](GameObject& parent, Probe&) { parent.setActive(false); },
         [](GameObject& parent, Probe&) { parent.setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::create("Parent");
        Probe* probe = spawn("Child", &parent->transform());
        frames(2);
        EXPECT_EQ(probe->updates, 2);
        c.off(*parent, *probe);
        // Three frames while off add nothing, and the first frame after switching on adds exactly
        // one: missed updates are not made up for.
        frames(3);
        EXPECT_EQ(probe->updates, 2);
        c.on(*parent, *probe);
        frames(1);
        EXPECT_EQ(probe->updates, 3);
        destroyImmediate(parent);
    }
}

TEST_F(LifecycleTest, ExecutionOrderRunsATypeFirstOnSceneActivationAndAtRuntime) {
    AssetDir assets;
    // D sits deepest and last in the scene but has the early type, so its place in the traces can
    // only come from execution order, not from its position.
    assets.scene("Order", R"({"objects": [
        {"name": "A", "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "LateProbe"}]},
        {"name": "C", "children": [{"name": "D", "components": [{"type": "EarlyProbe"}]}]}
    ]})");
    SceneManager::setBuildList({"Order"});
    ASSERT_TRUE(SceneManager::loadSceneNow("Order"));
    // Awake and onEnable stay paired per script; the execution order sorts the pairs.
    EXPECT_THAT(trace(), ElementsAre("D.awake", "D.onEnable", "A.awake", "A.onEnable", "B.awake",
                                     "B.onEnable"));

    trace().clear();
    frames(1);
    EXPECT_THAT(trace(), ElementsAre("D.start", "A.start", "B.start", "D.update", "A.update",
                                     "B.update", "D.lateUpdate", "A.lateUpdate", "B.lateUpdate"));

    // Created last of all, E must still run ahead of A and B. Within its own type it queues behind
    // the older D.
    spawn<EarlyProbe>("E");
    // This frame takes E's start out of the way, so that the next one shows updates alone.
    frames(1);
    trace().clear();
    frames(1);
    EXPECT_THAT(trace(), ElementsAre("D.update", "E.update", "A.update", "B.update", "D.lateUpdate",
                                     "E.lateUpdate", "A.lateUpdate", "B.lateUpdate"));
}

// Two late scripts K1, K2 survive while a late script between them goes away; an ordinary script
// added afterwards must still update before both.
TEST_F(LifecycleTest, ExecutionOrderHoldsWhenAScriptBetweenOthersWasFreed) {
    AssetDir assets;
    assets.scene("First", R"({"objects": []})");
    assets.scene("Second", R"({"objects": [{"name": "N", "components": [{"type": "Probe"}]}]})");
    SceneManager::setBuildList({"First", "Second"});
    struct Case {
        const char* name;
        bool sceneSwitch;
    };
    for (const Case& c :
         {Case{"freed between frames", false}, Case{"freed by a scene switch", true}}) {
        SCOPED_TRACE(c.name);
        // Also clears away the N of the previous case, which is not marked to survive a load.
        ASSERT_TRUE(SceneManager::loadSceneNow("First"));
        Probe* k1 = spawn<LateProbe>("K1");
        Probe* middle = spawn<LateProbe>("M");
        Probe* k2 = spawn<LateProbe>("K2");
        // Only K1 and K2 are kept across loads. M stays unmarked so that the scene switch frees
        // it.
        dontDestroyOnLoad(&k1->gameObject());
        dontDestroyOnLoad(&k2->gameObject());
        frames(1);
        if (c.sceneSwitch) {
            ASSERT_TRUE(SceneManager::loadScene("Second"));
            // The requested switch is carried out within this frame, too late for N to start in
            // it: N.start is expected in the next one.
            frames(1);
        } else {
            destroyImmediate(&middle->gameObject());
            spawn("N");
        }
        trace().clear();
        frames(1);
        // N is the newest script in both cases, yet it has the ordinary type and so must come
        // before both late ones.
        EXPECT_THAT(trace(), ElementsAre("N.start", "N.update", "K1.update", "K2.update",
                                         "N.lateUpdate", "K1.lateUpdate", "K2.lateUpdate"));
        // Objects kept across loads would otherwise show up in the trace of the next case.
        destroyImmediate(&k1->gameObject());
        destroyImmediate(&k2->gameObject());
        frames(1);
    }
}

// A component that made a root object of its own destroys it at once when it is disabled.
class Owner : public Script {
    ENGINE_COMPONENT(Owner)
public:
    Ref<GameObject> helper;
    void onDisable() override {
        // The helper is a root itself and may already have been destroyed by the time this hook
        // runs; the ref is then empty.
        if (helper) {
            destroyImmediate(helper.get());
        }
    }
};

TEST_F(LifecycleTest, ASceneSwitchSurvivesARootDestroyingAnotherRootOnTheWayOut) {
    AssetDir assets;
    assets.scene("First", R"({"objects": []})");
    assets.scene("Second", R"({"objects": []})");
    SceneManager::setBuildList({"First", "Second"});
    ASSERT_TRUE(SceneManager::loadSceneNow("First"));
    // The owner comes first, so its helper (a later root) goes while the old roots are walked.
    auto* owner = GameObject::create("Owner")->addComponent<Owner>();
    owner->helper = GameObject::create("Helper");
    GameObject::create("After");
    frames(1);
    ASSERT_TRUE(SceneManager::loadSceneNow("Second"));
    // The lookup includes inactive objects, so a root that was merely switched off and left behind
    // would be found too.
    EXPECT_EQ(World::current().findIncludingInactive("/Helper"), nullptr);
    EXPECT_EQ(World::current().findIncludingInactive("/After"), nullptr);
}

}  // namespace
}  // namespace engine::core_test

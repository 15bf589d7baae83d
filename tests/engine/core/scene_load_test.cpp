/*
 * Writes small JSON scenes and prefabs, loads them through SceneManager and checks the objects,
 * field values, probe trace and log lines that come out. Tests begin by loading "Start" with
 * startIn, which then empties the log and the trace, so later counts belong to the load under
 * test. Blocking loads are checked straight after the call, while queued and async ones need
 * frames() to run before the switch shows. The failure tests also count the updates of the Probe
 * in "Start" to show that a refused load leaves the old scene running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core_test_support.h"
#include "engine/core/scene.h"

namespace engine::core_test {
namespace {

using ::testing::HasSubstr;

// Every test starts in "Start", whose Keeper probe shows that the scene keeps running.
class SceneLoadTest : public CoreTest {
protected:
    // Runs before every test, since GoogleTest builds a new fixture for each one. Only "Start",
    // "Next" and "Slow" get a file here. Tests write "Garage", "Yard" and "Bad" themselves, and
    // "Ghost" stays without one so that a listed scene can fail to load.
    SceneLoadTest() {
        assets.scene("Start",
                     R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
        assets.scene("Next", R"({"objects": [{"name": "N", "components": [{"type": "Probe"}]}]})");
        // The order matters: a scene's place in this list is its build index, so "Garage" is 2,
        // and inserting a name before it breaks the buildIndex check.
        SceneManager::setBuildList({"Start", "Next", "Garage", "Yard", "Bad", "Ghost", "Slow"});
        SceneManager::setDeterministic(true);
        // The sleep makes the generator slow enough for a frame to end before its work does, so a
        // load that depended on real time would take a varying number of frames.
        Generators::add("test.slow", [](const nlohmann::json&, uint64_t seed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return GeneratedAsset{std::make_shared<uint64_t>(seed), typeid(uint64_t)};
        });
        assets.scene("Slow", R"({
            "generate": [{"id": "hills", "generator": "test.slow", "seed": 7}],
            "objects": [{"name": "N", "components": [{"type": "Probe"}]}]})");
    }

    // The ASSERT macros here only leave this helper, so a failed load is reported but the calling
    // test goes on. Clearing comes last because loading "Start" itself logs a line and adds to the
    // trace.
    void startIn(const std::string& scene) {
        ASSERT_TRUE(SceneManager::loadSceneNow(scene));
        ASSERT_EQ(SceneManager::activeScene().name(), scene);
        Log::clearCapture();
        trace().clear();
    }

    // Looks through inactive objects too, and gives nullptr both when the path has no object and
    // when the object lacks the component. Callers that dereference the result at once rely on the
    // scene having loaded.
    template <class T>
    static T* componentAt(std::string_view path) {
        GameObject* go = World::current().findIncludingInactive(path);
        return go != nullptr ? go->getComponent<T>() : nullptr;
    }

    // Returns the oldest captured error that begins with the engine's prefix, or an empty string
    // if there is none. Tests stream it into assertions so that a failed load shows its cause.
    static std::string firstEngineError() {
        for (const auto& e : Log::entries()) {
            if (e.level == LogLevel::Error && e.text.starts_with("[engine] ")) {
                return e.text;
            }
        }
        return {};
    }

    AssetDir assets;
};

TEST_F(SceneLoadTest, FieldsReferToOtherObjectsByPath) {
    // "Manager" comes first yet refers to "Canvas" and "Spare" further down, so paths can only be
    // resolved once all objects exist. "target" and "probe" hold the same path: the type of the
    // field decides whether it receives the object or its Probe.
    assets.scene("Garage", R"({"objects": [
        {"name": "Manager", "tag": "GameController", "layer": 5,
         "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
         "components": [{"type": "Wiring", "fields": {
             "target": "/Canvas/Garage/Next", "probe": "/Canvas/Garage/Next",
             "items": ["/Canvas", "/Spare", "/Canvas/Garage"], "count": 4, "tint": "#ff0000"}}]},
        {"name": "Canvas", "children": [{"name": "Garage", "children": [
            {"name": "Next", "components": [{"type": "Probe", "enabled": false}]}]}]},
        {"name": "Spare", "active": false, "components": [{"type": "Probe"}]},
        {"name": "Volume", "components": [
            {"type": "Slider", "fields": {"minValue": 1, "maxValue": 5, "value": 7}}]}
    ]})");
    startIn("Start");
    ASSERT_TRUE(SceneManager::loadSceneNow("Garage"));
    EXPECT_EQ(Log::count("[engine] scene loaded: Garage"), 1u);
    EXPECT_EQ(SceneManager::activeScene().buildIndex(), 2);

    auto* w = componentAt<Wiring>("/Manager");
    ASSERT_NE(w, nullptr);
    // GameObject::find works here because only the Probe on "Next" is disabled, while the object
    // itself is active.
    GameObject* next = GameObject::find("/Canvas/Garage/Next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(w->target.get(), next);
    EXPECT_EQ(w->probe.get(), next->getComponent<Probe>());
    ASSERT_EQ(w->items.size(), 3u);
    EXPECT_EQ(w->items[0].get(), GameObject::find("/Canvas"));
    // "Spare" is inactive and GameObject::find skips such objects, so the expected value comes
    // from the lookup that includes them.
    EXPECT_EQ(w->items[1].get(), eng.world().findIncludingInactive("/Spare"));
    EXPECT_EQ(w->items[2].get(), GameObject::find("/Canvas/Garage"));
    EXPECT_EQ(w->count, 4);
    // Six hex digits carry no alpha, and the colour must then be opaque.
    EXPECT_EQ(w->tint, Color(1, 0, 0, 1));

    const GameObject& manager = w->gameObject();
    EXPECT_EQ(manager.tag(), "GameController");
    EXPECT_EQ(manager.layer(), 5);
    EXPECT_TRUE(near(manager.transform().position(), {1, 2, 3}));
    // A yaw of 90 turns forward from (0, 0, 1) to (1, 0, 0).
    EXPECT_TRUE(near(manager.transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(near(manager.transform().lossyScale(), {2, 2, 2}));
    // The scene asks for 7, but the range 1 to 5 limits it to 5.
    EXPECT_FLOAT_EQ(componentAt<Slider>("/Volume")->value(), 5.0f);

    // A disabled component on an active object still wakes but is not enabled, while a component
    // on an inactive object does not even wake. The last check shows that the switch destroyed the
    // objects of "Start".
    EXPECT_THAT(trace(), ::testing::Contains("Next.awake"));
    EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("Next.onEnable")));
    EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("Spare.awake")));
    EXPECT_THAT(trace(), ::testing::Contains("Keeper.onDestroy"));
}

// Inside a prefab "." is the root of the instance and "./Lid" a child of that root, so the same
// text must lead to different objects in each copy.
const char* const kCratePrefab = R"({"name": "Crate",
    "components": [{"type": "Wiring", "fields": {
        "target": "./Lid", "probe": "./Lid", "items": ["."], "count": 1}}],
    "children": [{"name": "Lid", "components": [{"type": "Probe"}]}, {"name": "Hinge"}]})";

TEST_F(SceneLoadTest, PrefabInstancesTakeOverridesAndResolveLocalPathsPerInstance) {
    assets.prefab("props/crate", kCratePrefab);
    // The keys of "overrides" are paths within the instance: the empty key is its root and "Lid"
    // its child. "B" has no overrides, so it shows whether those of "A" leak into the prefab.
    // "Watcher" reaches into both instances with absolute paths.
    assets.scene("Yard", R"({"objects": [
        {"name": "Stack", "children": [
            {"prefab": "props/crate", "name": "A", "transform": {"position": [1, 0, 0]},
             "overrides": {"": {"Wiring": {"count": 5, "label": "first"}},
                           "Lid": {"active": false}}}]},
        {"prefab": "props/crate", "name": "B"},
        {"name": "Watcher", "components": [{"type": "Wiring", "fields": {
            "target": "/Stack/A/Lid", "items": ["/B/Hinge"]}}]}
    ]})");
    startIn("Start");
    // The streamed text is evaluated only when the assertion fails.
    ASSERT_TRUE(SceneManager::loadSceneNow("Yard")) << firstEngineError();

    World& world = eng.world();
    // These lookups include inactive objects because the override turns off the lid of "A".
    GameObject* a = world.findIncludingInactive("/Stack/A");
    GameObject* b = world.findIncludingInactive("/B");
    GameObject* aLid = world.findIncludingInactive("/Stack/A/Lid");
    GameObject* bLid = world.findIncludingInactive("/B/Lid");
    ASSERT_TRUE(a && b && aLid && bLid);
    auto* wa = a->getComponent<Wiring>();
    auto* wb = b->getComponent<Wiring>();
    // Each crate must point to its own lid. A path resolved once for the prefab and then shared
    // would give both the same object.
    EXPECT_EQ(wa->target.get(), aLid);
    EXPECT_EQ(wb->target.get(), bLid);
    EXPECT_EQ(wa->probe.get(), aLid->getComponent<Probe>());
    ASSERT_EQ(wa->items.size(), 1u);
    EXPECT_EQ(wa->items[0].get(), a);
    EXPECT_EQ(wa->count, 5);
    EXPECT_EQ(wa->label, "first");
    // "B" keeps the count of 1 from the prefab, although "A" was built first with a count of 5.
    EXPECT_EQ(wb->count, 1);
    EXPECT_EQ(wb->label, "");
    EXPECT_FALSE(aLid->activeSelf());
    EXPECT_TRUE(bLid->activeSelf());
    EXPECT_TRUE(near(a->transform().position(), {1, 0, 0}));

    auto* watcher = componentAt<Wiring>("/Watcher");
    EXPECT_EQ(watcher->target.get(), aLid);
    EXPECT_EQ(watcher->items[0].get(), world.findIncludingInactive("/B/Hinge"));
    EXPECT_EQ(std::count(trace().begin(), trace().end(), "Lid.awake"), 1)
        << "only B's lid is active";
}

TEST_F(SceneLoadTest, OverrideValuesResolveLocalPathsAgainstTheirInstance) {
    assets.prefab("props/crate", kCratePrefab);
    // The override replaces values instead of adding to them: the prefab lists one item and the
    // override two, so the size must be 2 and not 3. Its local paths start at "C", just like those
    // written in the prefab.
    assets.scene("Yard", R"({"objects": [
        {"prefab": "props/crate", "name": "C",
         "overrides": {"": {"Wiring": {"target": "./Hinge", "items": [".", "./Lid"]}}}}
    ]})");
    startIn("Start");
    ASSERT_TRUE(SceneManager::loadSceneNow("Yard")) << firstEngineError();
    auto* w = componentAt<Wiring>("/C");
    EXPECT_EQ(w->target.get(), GameObject::find("/C/Hinge"));
    ASSERT_EQ(w->items.size(), 2u);
    EXPECT_EQ(w->items[0].get(), GameObject::find("/C"));
    EXPECT_EQ(w->items[1].get(), GameObject::find("/C/Lid"));
}

TEST_F(SceneLoadTest, PrefabInstancesTakeAddedComponentsAndChildren) {
    assets.prefab("props/crate", kCratePrefab);
    // Components and children beside "prefab" are added to what the prefab brings. The local paths
    // of the added "Tag" still start at "D" and not at "Tag", so "./Lid" is its sibling and
    // "./Tag" is the object itself.
    assets.scene("Yard", R"({"objects": [
        {"prefab": "props/crate", "name": "D",
         "components": [{"type": "Probe"}, {"type": "Slider", "fields": {"maxValue": 3}}],
         "children": [{"name": "Tag", "components": [{"type": "Wiring", "fields": {
             "target": "./Lid", "items": ["/D/Hinge", "./Tag"]}}]}]}
    ]})");
    startIn("Start");
    ASSERT_TRUE(SceneManager::loadSceneNow("Yard")) << firstEngineError();
    GameObject* d = GameObject::find("/D");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->getComponent<Wiring>(), nullptr) << "the prefab's own components stay";
    EXPECT_NE(d->getComponent<Probe>(), nullptr);
    EXPECT_FLOAT_EQ(d->getComponent<Slider>()->maxValue, 3.0f);
    // The prefab brings "Lid" and "Hinge" as children 0 and 1, and the added "Tag" follows them as
    // child 2.
    ASSERT_EQ(d->transform().childCount(), 3u);
    EXPECT_EQ(d->transform().child(2)->gameObject().name(), "Tag");
    auto* w = componentAt<Wiring>("/D/Tag");
    EXPECT_EQ(w->target.get(), GameObject::find("/D/Lid")) << "./ starts at the instance";
    ASSERT_EQ(w->items.size(), 2u);
    EXPECT_EQ(w->items[0].get(), GameObject::find("/D/Hinge"));
    EXPECT_EQ(w->items[1].get(), GameObject::find("/D/Tag"));
}

TEST_F(SceneLoadTest, SliderFieldsFromSceneDataApplyInTheOrderItsTypeListsThem) {
    // The expected 3 is 2.6 rounded to a whole number within 0 to 10, so the rounding flag and the
    // limits must take effect on the value whatever order the JSON keys are read in.
    assets.scene("Garage", R"({"objects": [{"name": "Volume", "components": [{"type": "Slider",
        "fields": {"wholeNumbers": true, "minValue": 0, "maxValue": 10, "value": 2.6}}]}]})");
    startIn("Start");
    ASSERT_TRUE(SceneManager::loadSceneNow("Garage"));
    EXPECT_FLOAT_EQ(componentAt<Slider>("/Volume")->value(), 3.0f);
}

TEST_F(SceneLoadTest, AsyncLoadTakesTheSameFramesEveryRun) {
    struct Case {
        const char* scene;
    };
    // "Next" has nothing to generate while "Slow" waits in its generator, yet both must take the
    // same number of frames.
    for (const Case& c : {Case{"Next"}, Case{"Slow"}}) {
        SCOPED_TRACE(c.scene);
        std::vector<int> framesPerRun;
        for (int run = 0; run < 3; ++run) {
            startIn("Start");
            auto op = SceneManager::loadSceneAsync(c.scene);
            float last = op->progress();
            EXPECT_FALSE(op->isDone());
            int n = 0;
            // The limit of 10 frames ends the loop if a load never finishes. The count then
            // differs from the expected 2 and the test fails instead of hanging.
            while (!op->isDone() && n < 10) {
                frames(1);
                ++n;
                EXPECT_GE(op->progress(), last);
                last = op->progress();
                // The old scene must stay active up to the frame in which the operation reports
                // that it is done.
                if (!op->isDone()) {
                    EXPECT_EQ(SceneManager::activeScene().name(), "Start");
                }
            }
            framesPerRun.push_back(n);
            EXPECT_FALSE(op->failed());
            // A finished load stops at 0.9 and does not go on to 1, so callers have to test
            // isDone() and not wait for full progress.
            EXPECT_FLOAT_EQ(op->progress(), 0.9f);
            EXPECT_EQ(SceneManager::activeScene().name(), c.scene);
            // startIn cleared the log at the top of this run, so earlier runs do not add to this
            // count.
            ASSERT_EQ(Log::count("[engine] scene loaded: " + std::string(c.scene)), 1u);
            EXPECT_THAT(trace(), ::testing::Contains("N.awake"));
        }
        EXPECT_THAT(framesPerRun, ::testing::ElementsAre(2, 2, 2));
    }
}

TEST_F(SceneLoadTest, AsyncProgressAdvancesOneStageAFrame) {
    startIn("Start");
    // The wait is three times the 20 ms of the generator. Progress must hold still through it,
    // because only a frame may move it on, however much time passes.
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
    auto op = SceneManager::loadSceneAsync("Slow");
    settle();
    EXPECT_FLOAT_EQ(op->progress(), 0.0f) << "before the first frame";
    frames(1);
    settle();
    EXPECT_FLOAT_EQ(op->progress(), 0.3f) << "after the parse frame";
    EXPECT_FALSE(op->isDone());
    // The second frame takes progress from 0.3 to 0.9 and finishes the load in the same step.
    frames(1);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_TRUE(op->isDone());
}

TEST_F(SceneLoadTest, SwitchLogsTheSceneAndKeepsTheTimeScale) {
    struct Case {
        const char* name;
        bool async;
    };
    // Both ways of loading must behave alike, apart from async needing two frames where loadScene
    // needs one.
    for (const Case& c : {Case{"loadScene", false}, Case{"loadSceneAsync", true}}) {
        SCOPED_TRACE(c.name);
        startIn("Start");
        Time::setTimeScale(0.5f);
        if (c.async) {
            SceneManager::loadSceneAsync("Next");
        } else {
            ASSERT_TRUE(SceneManager::loadScene("Next"));
            // loadScene only queues the switch, so "Start" is still active when the call returns.
            // loadSceneNow, which startIn uses, switches before it returns.
            EXPECT_EQ(SceneManager::activeScene().name(), "Start") << "switches at frame end";
        }
        frames(c.async ? 2 : 1);
        EXPECT_EQ(SceneManager::activeScene().name(), "Next");
        EXPECT_EQ(Log::count("[engine] scene loaded: Next"), 1u);
        // The load message must be the newest entry and carry the number of the frame that has
        // just run.
        EXPECT_EQ(Log::entries().back().frame, Time::frameCount());
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
        // One more frame is run so that the delta belongs to a frame spent wholly in the new
        // scene.
        frames(1);
        EXPECT_FLOAT_EQ(Time::deltaTime(), static_cast<float>(kDt * 0.5));
        // Loading a scene keeps the time scale, so it is put back by hand or the next case would
        // start at half speed.
        Time::setTimeScale(1.0f);
    }
}

TEST_F(SceneLoadTest, UnknownSceneIsAnErrorAndTheCurrentSceneRunsOn) {
    struct Case {
        const char* name;
        std::function<void()> load;
        const char* error;
    };
    // The requests fail in two ways: the name or position is not in the build list, or the entry
    // is listed but has no file. The last async case checks nothing at the call and relies on the
    // error logged by the time the frames have run.
    const Case cases[] = {
        {"name not in the build", [] { EXPECT_FALSE(SceneManager::loadScene("Nope")); },
         "\"Nope\" is not in the build's scene list"},
        {"async name not in the build",
         [] { EXPECT_TRUE(SceneManager::loadSceneAsync("Nope")->failed()); },
         "\"Nope\" is not in the build's scene list"},
        {"position past the end", [] { EXPECT_FALSE(SceneManager::loadScene(99)); },
         "no scene at build position 99"},
        {"async negative position", [] { EXPECT_TRUE(SceneManager::loadSceneAsync(-1)->failed()); },
         "no scene at build position -1"},
        {"listed but no file", [] { EXPECT_FALSE(SceneManager::loadScene("Ghost")); },
         "scene \"Ghost\" not loaded"},
        {"async listed but no file", [] { SceneManager::loadSceneAsync("Ghost"); },
         "scene \"Ghost\" not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startIn("Start");
        // The pointer is used again after the failed load, which works only because "Start" and
        // its objects must survive it.
        Probe* keeper = componentAt<Probe>("/Keeper");
        frames(1);
        // The count is taken after one frame, so the later comparison covers exactly the three
        // frames that follow the request.
        const int updates = keeper->updates;
        c.load();
        frames(3);
        // One error is expected after three frames, so a failed request must not be retried or
        // reported again on each frame.
        EXPECT_EQ(engineErrors(c.error), 1u) << firstEngineError();
        EXPECT_EQ(SceneManager::activeScene().name(), "Start");
        EXPECT_EQ(keeper->updates, updates + 3);
        EXPECT_EQ(Log::count("scene loaded"), 0u);
    }
}

TEST_F(SceneLoadTest, GeneratorSettingsNoIntOrFloatHoldsAreRefusedByName) {
    // The refused numbers each pass a limit: 3.3e60 is above the largest float, about 3.4e38,
    // 4294967296 is 2^32, and -3000000000 is below the smallest 32-bit int, -2147483648. The last
    // row stays within the limits, with 2147483647 as the largest int itself. Array positions
    // count from 0, so grid[1] is the second number.
    const struct {
        const char* params;
        const char* mention;  // empty: the scene loads
    } cases[] = {
        {R"({"size": 3.3e60})", "params.size"},
        {R"({"grid": [8, 4294967296]})", "params.grid[1]"},
        {R"({"plateau": {"depth": -3000000000}})", "params.plateau.depth"},
        {R"({"size": 4000.5, "octaves": -2, "cells": 2147483647})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        assets.scene("Bad", std::string(R"({"generate": [{"id": "tex", "generator": "test.slow",
            "params": )") + c.params +
                                R"(}], "objects": []})");
        startIn("Start");
        // The return value is left alone because the table mixes accepted and refused scenes. The
        // checks after the frames tell them apart.
        SceneManager::loadScene("Bad");
        frames(3);
        if (*c.mention == '\0') {
            EXPECT_EQ(SceneManager::activeScene().name(), "Bad");
            continue;
        }
        EXPECT_EQ(engineErrors("scene \"Bad\" not loaded"), 1u);
        // The message must give the id of the generate entry and then the path of the setting, so
        // that an author can find the number in a large scene.
        EXPECT_THAT(firstEngineError(), HasSubstr(std::string("\"tex\": ") + c.mention +
                                                  " is out of range for a generator setting"));
        EXPECT_EQ(SceneManager::activeScene().name(), "Start");
    }
}

TEST_F(SceneLoadTest, MalformedSceneIsAnErrorNamingWhereAndTheCurrentSceneRunsOn) {
    // A value nested this deep used to overflow the stack while the error printed it.
    const std::string deep =
        R"({"name": "A", "components": [{"type": "Wiring", "fields": {"count": )" +
        std::string(100000, '[') + std::string(100000, ']') + "}}]}";
    struct Case {
        const char* name;
        const char* objects;  // after a first object "Doomed" with a Probe, on line 3
        // All of these must occur in the first engine error, which ties the file, the object path
        // and the field to one message.
        std::vector<const char*> mentions;
        const char* prefab = nullptr;  // written as prefabs/broken.json
    };
    // Object paths in the messages start at the root of the file at fault, so the error within the
    // prefab names "/Box" and not the instance "P". The number 1E400 is beyond a double, whose
    // largest value is about 1.8e308, so the parser already refuses it and no field is named.
    const Case cases[] = {
        {"invalid JSON", R"({"name": "A",})", {"Bad.json", "line 3", "not valid JSON"}},
        {"unknown component type",
         R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})",
         {"Bad.json", "\"/A/B\"", "unknown component type \"Nope\""}},
        {"unknown field",
         R"({"name": "A", "children": [{"name": "B", "components": [
             {"type": "Wiring", "fields": {"cnt": 1}}]}]})",
         {"Bad.json", "\"/A/B\"", "field \"cnt\"", "no such field"}},
        {"wrong value type",
         R"({"name": "A", "children": [{"name": "B", "components": [
             {"type": "Wiring", "fields": {"count": "three"}}]}]})",
         {"Bad.json", "\"/A/B\"", "field \"count\"", "expected a 32-bit integer"}},
        {"reference to a missing object",
         R"({"name": "A", "children": [{"name": "B", "components": [
             {"type": "Wiring", "fields": {"target": "/Missing"}}]}]})",
         {"Bad.json", "\"/A/B\"", "field \"target\"", "no object at \"/Missing\""}},
        {"unknown object field",
         R"({"name": "A", "colour": "red"})",
         {"Bad.json", "\"/A\"", "field \"colour\""}},
        {"layer out of range",
         R"({"name": "A", "layer": 40})",
         {"Bad.json", "\"/A\"", "field \"layer\""}},
        {"wrong transform value",
         R"({"name": "A", "transform": {"position": [1, 2]}})",
         {"Bad.json", "\"/A/transform\"", "field \"position\""}},
        {"wrong value type inside a prefab",
         R"({"prefab": "broken", "name": "P"})",
         {"broken.json", "\"/Box\"", "field \"count\""},
         R"({"name": "Box", "components": [{"type": "Wiring", "fields": {"count": "x"}}]})"},
        {"missing prefab", R"({"prefab": "nowhere"})", {"nowhere"}},
        {"number past every JSON type",
         R"({"name": "A", "layer": 1E400})",
         {"Bad.json", "not valid JSON"}},
        {"nesting past the limit", deep.c_str(), {"Bad.json", "line 3", "nested deeper than"}},
    };
    struct Path {
        const char* name;
        bool async;
    };
    for (const Case& c : cases) {
        // Each malformed scene goes through both ways of loading, which have to give the same
        // error and the same outcome.
        for (const Path& path : {Path{"loadScene", false}, Path{"loadSceneAsync", true}}) {
            SCOPED_TRACE(std::string(c.name) + " via " + path.name);
            assets.scene("Bad", std::string("{\"objects\": [\n") +
                                    R"({"name": "Doomed", "components": [{"type": "Probe"}]},)" +
                                    "\n" + c.objects + "\n]}");
            if (c.prefab != nullptr) {
                assets.prefab("broken", c.prefab);
            }
            startIn("Start");
            Probe* keeper = componentAt<Probe>("/Keeper");
            if (path.async) {
                SceneManager::loadSceneAsync("Bad");
            } else {
                SceneManager::loadScene("Bad");
            }
            // Three frames are more than the two an async load takes, so a scene that was wrongly
            // accepted would have become active by now.
            frames(3);
            EXPECT_EQ(engineErrors("scene \"Bad\" not loaded"), 1u);
            const std::string error = firstEngineError();
            for (const char* m : c.mentions) {
                EXPECT_THAT(error, HasSubstr(m));
            }
            EXPECT_EQ(SceneManager::activeScene().name(), "Start");
            // startIn loaded "Start" anew, so this Probe began at 0 and must have been updated in
            // each of the three frames.
            EXPECT_EQ(keeper->updates, 3);
            // "Doomed" is valid and stands before the faulty object, so it would turn up here, or
            // in the trace, if the loader built objects before it had checked the whole scene.
            EXPECT_EQ(GameObject::find("Doomed"), nullptr);
            EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("Doomed.awake")));
            EXPECT_EQ(Log::count("scene loaded"), 0u);
        }
    }
}

}  // namespace
}  // namespace engine::core_test

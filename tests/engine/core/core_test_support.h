/*
 * Gives the engine tests a fresh Engine per test, components that report their hooks and a
 * temporary asset folder. Components and tests write to one shared trace through note(), and a
 * test steps the engine with frames() and compares the trace with the order it expects. The log
 * capture, the type registry and the asset root are shared by the whole process, so CoreTest
 * resets the log and trace before each test and AssetDir sets the root back when it ends.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/ui/slider.h"

namespace engine::core_test {

inline constexpr double kDt = 1.0 / 60.0;

// Everything the test components did, in order, as "Object.hook".
inline std::vector<std::string>& trace() {
    // An inline function's static is one object for the whole program, so every test file that
    // includes this header writes to the same list.
    static std::vector<std::string> entries;
    return entries;
}
inline void note(std::string entry) {
    trace().push_back(std::move(entry));
}

// The trace without the per-frame update and lateUpdate entries.
inline std::vector<std::string> lifecycleTrace() {
    // Entries are matched by their ending, so "P.update" is dropped while "P.Ping" and
    // "routine@30" stay in their order.
    std::vector<std::string> out;
    for (const auto& e : trace()) {
        if (!e.ends_with(".update") && !e.ends_with(".lateUpdate")) {
            out.push_back(e);
        }
    }
    return out;
}

// A script that records each hook it receives; tests attach extra behaviour to the callbacks.
class Probe : public Script {
    ENGINE_COMPONENT(Probe)
public:
    std::function<void(Probe&)> whenUpdated;
    std::function<void(Probe&)> whenLateUpdated;
    int pings = 0;
    int updates = 0;

    void awake() override { record("awake"); }
    void onEnable() override { record("onEnable"); }
    void start() override { record("start"); }
    void update() override {
        // Counted before the callback runs, so a callback that reads updates sees the current call
        // included.
        ++updates;
        record("update");
        if (whenUpdated) {
            whenUpdated(*this);
        }
    }
    void lateUpdate() override {
        record("lateUpdate");
        if (whenLateUpdated) {
            whenLateUpdated(*this);
        }
    }
    void onDisable() override { record("onDisable"); }
    void onDestroy() override { record("onDestroy"); }

    void Ping() {
        ++pings;
        record("Ping");
    }
    // Takes an argument and leaves no trace; it gives tests an operation that cannot be called
    // without a value.
    void NeedsCount(int) {}
    // Makes the methods reachable by name, which is how invoke(p, "Ping", 0.5f) finds Ping.
    void reflect(Reflector& r) override {
        r.op("Ping", &Probe::Ping).op("NeedsCount", &Probe::NeedsCount);
    }

private:
    // Uses the object's name and not the component type, so tests that compare order need
    // differently named objects.
    void record(const char* hook) { note(gameObject().name() + "." + hook); }
};

// Runs before ordinary scripts.
class EarlyProbe : public Probe {
    ENGINE_COMPONENT(EarlyProbe)
public:
    static constexpr int kExecutionOrder = -100;
};

// Runs after ordinary scripts.
class LateProbe : public Probe {
    ENGINE_COMPONENT(LateProbe)
public:
    static constexpr int kExecutionOrder = 100;
};

// One field of every kind scene data can set, and operations of every argument kind.
class Wiring : public Script {
    ENGINE_COMPONENT(Wiring)
public:
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    std::string label;
    Vector3 offset{0.0f};
    Color tint;
    Ref<GameObject> target;
    Ref<Probe> probe;
    std::vector<Ref<GameObject>> items;
    int pings = 0;

    // Each setter overwrites one field and Ping counts, so a test can tell from the fields which
    // operation ran and with what value.
    void SetCount(int v) { count = v; }
    void SetFlag(bool v) { flag = v; }
    void SetSpeed(float v) { speed = v; }
    void SetLabel(std::string v) { label = std::move(v); }
    void Ping() { ++pings; }

    void reflect(Reflector& r) override {
        // These names are the keys scene data uses; renaming one here breaks the test scenes that
        // set it.
        r.field("count", count)
            .field("speed", speed)
            .field("flag", flag)
            .field("label", label)
            .field("offset", offset)
            .field("tint", tint)
            .field("target", target)
            .field("probe", probe)
            .field("items", items);
        r.op("SetCount", &Wiring::SetCount)
            .op("SetFlag", &Wiring::SetFlag)
            .op("SetSpeed", &Wiring::SetSpeed)
            .op("SetLabel", &Wiring::SetLabel)
            .op("Ping", &Wiring::Ping);
    }
};

// Resolves "/A/B" paths against the running world, inactive objects included.
class WorldPaths : public FieldContext {
public:
    GameObject* findObject(std::string_view path) const override {
        // The world is asked for at each call, so the context holds no pointer to a world that may
        // have been replaced.
        return World::current().findIncludingInactive(path);
    }
};

// A fresh engine per test with the test component types registered and a quiet, empty log.
class CoreTest : public ::testing::Test {
protected:
    // eng is already built when this body runs, so whatever its construction logged or traced is
    // cleared too, and a test starts from empty lists.
    CoreTest() {
        Log::setStderrEnabled(false);
        Log::clearCapture();
        trace().clear();
        // The registry is a single shared instance, so the same types are added again for every
        // test in the process.
        auto& types = TypeRegistry::instance();
        types.add<Probe>();
        types.add<EarlyProbe>();
        types.add<LateProbe>();
        types.add<Wiring>();
        types.add<Slider>();
    }
    ~CoreTest() override { Log::setStderrEnabled(true); }

    // Steps by a fixed length instead of the real clock, so results do not depend on the machine's
    // speed: 30 frames at the default are half a second of game time.
    void frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) {
            eng.frame(dt);
        }
    }

    template <class T = Probe>
    static T* spawn(const std::string& name, Transform* parent = nullptr) {
        // The caller gets a plain pointer that it does not own; it must not be used once the
        // object has been destroyed.
        return GameObject::create(name, parent)->addComponent<T>();
    }

    // Counts captured errors the engine itself reported, told from a game's errors by the
    // "[engine] " prefix. An empty argument matches all of them.
    static size_t engineErrors(std::string_view containing) {
        size_t n = 0;
        for (const auto& e : Log::entries()) {
            if (e.level == LogLevel::Error && e.text.starts_with("[engine] ") &&
                e.text.find(containing) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

    // Being in the base class, it is destroyed after the members of a derived fixture, so a
    // fixture that adds its own system has to remove it in its destructor.
    Engine eng;
};

// An asset folder of its own for one test (scenes, prefabs), removed afterwards.
class AssetDir {
public:
    AssetDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real folder name.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "core-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            // A constructor cannot use the ASSERT macros, which return from the function; this
            // marks the test failed and carries on.
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
        Assets::setRoot(path_);
    }
    ~AssetDir() {
        // The root returns to the default folder and not to the one set before, so once a second
        // AssetDir ends, an earlier one is no longer the root.
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        // With an error code, a failed removal is ignored instead of thrown, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    AssetDir(const AssetDir&) = delete;
    AssetDir& operator=(const AssetDir&) = delete;

    // Creates missing parent folders and replaces a file that exists. The stream is a temporary,
    // so the text is flushed and the file closed before the call returns.
    void write(const std::string& relative, const std::string& text) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Takes the bare name: "S" is written to scenes/S.json.
    void scene(const std::string& name, const std::string& text) const {
        write("scenes/" + name + ".json", text);
    }
    void prefab(const std::string& name, const std::string& text) const {
        write("prefabs/" + name + ".json", text);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Checks each axis by itself, not the distance: an error of 0.00009 on all three axes passes
// although the distance is about 0.00016. A NaN fails, as its comparison is false.
inline ::testing::AssertionResult near(const Vector3& actual, const Vector3& expected,
                                       float tolerance = 1e-4f) {
    const Vector3 d = actual - expected;
    if (std::abs(d.x) <= tolerance && std::abs(d.y) <= tolerance && std::abs(d.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace engine::core_test

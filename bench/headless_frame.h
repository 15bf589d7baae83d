#pragma once

// Shared set-up for the headless frame benchmarks: a 1280×720 screen drawn by the GL device
// (an EGL surfaceless context) or by the null device, the engine's process-wide state reset for
// a deterministic run, a shipped scene loaded with the game's types, and the timed frames with
// their draw statistics as counters.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_main.h"
#include "engine/backend/egl/headless_context.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_device.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_stats.h"
#include "engine/render/shader.h"
#include "engine/store/settings_store.h"

#ifndef SLOPESTER_ASSET_DIR
#define SLOPESTER_ASSET_DIR "assets"
#endif

namespace bench {

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 720;
inline constexpr double kFrameSeconds = 1.0 / 60.0;

// Holds the device for one benchmark run; `ok()` is false (and the run skipped) when no GL
// context can be had. Everything holding GPU objects must go before it does.
class HeadlessFrame {
public:
    HeadlessFrame(benchmark::State& state, bool gl) {
        engine::Log::setStderrEnabled(false);
        if (gl) {
            std::string error;
            context_ = engine::HeadlessContext::create(&error);
            if (!context_) {
                state.SkipWithError(("no headless OpenGL ES 3.0 context: " + error).c_str());
                return;
            }
            device_ = engine::makeGlDevice(kWidth, kHeight, true);
        } else {
            device_ = engine::makeNullDevice();
        }
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        engine::LayerMask::load();
        engine::Screen::setSize(kWidth, kHeight);
        engine::Application::setPlatform(engine::RuntimePlatform::Headless);
        engine::SceneManager::setDeterministic(true);
        engine::Time::reset();
        engine::RenderSettings::reset();
        engine::QualitySettings::reset();
        engine::RenderStats::reset();
        engine::RenderDevice::setCurrent(device_.get());
    }
    ~HeadlessFrame() {
        engine::SceneManager::reset();
        engine::RenderSettings::reset();
        engine::Shader::clearLibrary();
        engine::RenderDevice::setCurrent(nullptr);
        device_.reset();
        context_.reset();
        engine::Log::setStderrEnabled(true);
    }
    HeadlessFrame(const HeadlessFrame&) = delete;
    HeadlessFrame& operator=(const HeadlessFrame&) = delete;

    bool ok() const { return device_ != nullptr; }

    // Loads `scene` into an engine with input, physics and rendering, every game type registered
    // and a store in memory holding `ints`, and runs `body` with that engine; a scene that does
    // not load skips the run.
    template <class Body>
    void inScene(benchmark::State& state, const std::string& scene,
                 std::initializer_list<std::pair<const char*, int>> ints, Body body) {
        if (!ok()) {
            return;
        }
        app::registerTypes();
        engine::Input::reset();
        auto store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
        for (const auto& [key, value] : ints) {
            engine::Settings::setInt(key, value);
        }
        {
            engine::Engine eng;
            engine::InputSystem input;
            engine::PhysicsWorld physics;
            engine::RenderSystem render;
            eng.addSystem(&input);
            eng.addSystem(&physics);
            eng.addSystem(&render);
            if (!engine::SceneManager::loadBuildList() ||
                !engine::SceneManager::loadSceneNow(scene)) {
                state.SkipWithError(("the " + scene + " scene did not load").c_str());
            } else {
                body(eng);
            }
            eng.removeSystem(&render);
            eng.removeSystem(&physics);
            eng.removeSystem(&input);
        }
        engine::Settings::use(nullptr);
        engine::Input::reset();
    }

    // Times the benchmark's frames, each to its last fragment (reading a pixel waits for the
    // GPU), and reports the average draw statistics per frame.
    void measure(benchmark::State& state, engine::Engine& eng) {
        std::vector<uint8_t> pixel;
        double drawCalls = 0, triangles = 0, shadowDrawCalls = 0, shadowTriangles = 0;
        double cameraRenders = 0;
        for (auto _ : state) {
            eng.frame(kFrameSeconds);
            device_->readScreen(1, 1, pixel);
            const engine::RenderStats& stats = engine::RenderStats::lastFrame();
            drawCalls += stats.drawCalls;
            triangles += stats.triangles;
            shadowDrawCalls += stats.shadowDrawCalls;
            shadowTriangles += stats.shadowTriangles;
            cameraRenders += stats.cameraRenders;
        }
        using benchmark::Counter;
        state.counters["draw_calls"] = Counter(drawCalls, Counter::kAvgIterations);
        state.counters["triangles"] = Counter(triangles, Counter::kAvgIterations);
        state.counters["shadow_draw_calls"] = Counter(shadowDrawCalls, Counter::kAvgIterations);
        state.counters["shadow_triangles"] = Counter(shadowTriangles, Counter::kAvgIterations);
        state.counters["camera_renders"] = Counter(cameraRenders, Counter::kAvgIterations);
    }

    // One frame, waited for to its last fragment.
    void frameToTheEnd(engine::Engine& eng) {
        eng.frame(kFrameSeconds);
        device_->readScreen(1, 1, pixel_);
    }

private:
    std::vector<uint8_t> pixel_;
    std::unique_ptr<engine::HeadlessContext> context_;
    std::unique_ptr<engine::RenderDevice> device_;
};

}  // namespace bench

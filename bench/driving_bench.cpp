// The driving scene ("GamePlay3a", level 1, the buggy climbing with accelerate held) at 1280×720
// headless: frame time with the GL device and with the null device (every engine step of the
// frame without GPU work), and the frame's draw calls and triangles summed over all passes, with
// the shadow pass's part, as counters. Budget: at most 150 draw calls and 200,000 triangles.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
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
#include "game/game_play.h"

#ifndef SLOPESTER_ASSET_DIR
#define SLOPESTER_ASSET_DIR "assets"
#endif

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFrameSeconds = 1.0 / 60.0;
// Into the climb, past shader compiles and uploads, with the driving camera settled.
constexpr int kWarmUpFrames = 120;
constexpr int kMeasuredFrames = 400;

void drivingFrame(benchmark::State& state, bool gl) {
    engine::Log::setStderrEnabled(false);
    std::unique_ptr<engine::HeadlessContext> context;
    std::unique_ptr<engine::RenderDevice> device;
    if (gl) {
        std::string error;
        context = engine::HeadlessContext::create(&error);
        if (!context) {
            state.SkipWithError(("no headless OpenGL ES 3.0 context: " + error).c_str());
            return;
        }
        device = engine::makeGlDevice(kWidth, kHeight, true);
    } else {
        device = engine::makeNullDevice();
    }
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    engine::LayerMask::load();
    engine::Screen::setSize(kWidth, kHeight);
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::SceneManager::setDeterministic(true);
    engine::Time::reset();
    engine::Input::reset();
    engine::RenderSettings::reset();
    engine::QualitySettings::reset();
    engine::RenderStats::reset();
    app::registerTypes();
    engine::RenderDevice::setCurrent(device.get());
    auto store = engine::SettingsStore::inMemory();
    engine::Settings::use(store.get());
    engine::Settings::setInt("Level", 1);
    engine::Settings::setInt("Vehicle", 1);
    {
        engine::Engine eng;
        engine::InputSystem input;
        engine::PhysicsWorld physics;
        engine::RenderSystem render;
        eng.addSystem(&input);
        eng.addSystem(&physics);
        eng.addSystem(&render);
        if (!engine::SceneManager::loadBuildList() ||
            !engine::SceneManager::loadSceneNow("GamePlay3a")) {
            state.SkipWithError("the GamePlay3a scene did not load");
        } else {
            eng.frame(kFrameSeconds);
            if (game::GamePlay::instance) {
                game::GamePlay::instance->okObjective();
            }
            engine::Input::queueKey(engine::KeyCode::UpArrow, true);
            for (int i = 0; i < kWarmUpFrames; ++i) {
                eng.frame(kFrameSeconds);
            }
            // Reading a pixel waits for the GPU, so a frame is timed to its last fragment.
            std::vector<uint8_t> pixel;
            double drawCalls = 0, triangles = 0, shadowDrawCalls = 0, shadowTriangles = 0;
            double cameraRenders = 0;
            for (auto _ : state) {
                eng.frame(kFrameSeconds);
                device->readScreen(1, 1, pixel);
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
            state.counters["draw_call_budget_used"] = drawCalls / state.iterations() / 150.0;
            state.counters["triangle_budget_used"] = triangles / state.iterations() / 200000.0;
        }
        eng.removeSystem(&render);
        eng.removeSystem(&physics);
        eng.removeSystem(&input);
    }
    // Everything holding GPU objects goes while its device is still current.
    engine::SceneManager::reset();
    engine::RenderSettings::reset();
    engine::Shader::clearLibrary();
    engine::Settings::use(nullptr);
    engine::RenderDevice::setCurrent(nullptr);
    device.reset();
    context.reset();
    engine::Input::reset();
    engine::Log::setStderrEnabled(true);
}

// GL first: textures the engine caches for the process keep the handle of the first device.
// A fixed count keeps every measured frame on the climb, before the goal's finish view.
BENCHMARK_CAPTURE(drivingFrame, gl, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, null, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);

}  // namespace

BENCHMARK_MAIN();

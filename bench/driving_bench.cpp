// The driving scene ("GamePlay3a", level 1, the buggy climbing with accelerate held) at 1280×720
// headless: frame time with the GL device and with the null device (every engine step of the
// frame without GPU work), and the frame's draw calls and triangles summed over all passes, with
// the shadow pass's part, as counters. Budget: at most 150 draw calls and 200,000 triangles.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_main.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/render_stats.h"
#include "engine/store/settings_store.h"
#include "game/game_play.h"
#include "headless_frame.h"

namespace {

// Into the climb, past shader compiles and uploads, with the driving camera settled.
constexpr int kWarmUpFrames = 120;
constexpr int kMeasuredFrames = 400;

void drivingFrame(benchmark::State& state, bool gl) {
    bench::HeadlessFrame headless(state, gl);
    if (!headless.ok()) {
        return;
    }
    app::registerTypes();
    engine::Input::reset();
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
            eng.frame(bench::kFrameSeconds);
            if (game::GamePlay::instance) {
                game::GamePlay::instance->okObjective();
            }
            engine::Input::queueKey(engine::KeyCode::UpArrow, true);
            for (int i = 0; i < kWarmUpFrames; ++i) {
                eng.frame(bench::kFrameSeconds);
            }
            headless.measure(state, eng);
            const double frames = static_cast<double>(state.iterations());
            state.counters["draw_call_budget_used"] =
                state.counters["draw_calls"].value / frames / 150.0;
            state.counters["triangle_budget_used"] =
                state.counters["triangles"].value / frames / 200000.0;
        }
        eng.removeSystem(&render);
        eng.removeSystem(&physics);
        eng.removeSystem(&input);
    }
    engine::Settings::use(nullptr);
    engine::Input::reset();
}

// A fixed count keeps every measured frame on the climb, before the goal's finish view.
// GL first: textures the engine caches for the process keep the handle of the first device.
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

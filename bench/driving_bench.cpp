// The driving scene ("GamePlay3a", level 1, the buggy climbing with accelerate held) at 1280×720
// headless: frame time with the GL device and with the null device (every engine step of the
// frame without GPU work), and the frame's draw calls and triangles summed over all passes, with
// the shadow pass's part, as counters. Budget: at most 150 draw calls and 200,000 triangles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "game/game_play.h"
#include "headless_frame.h"

namespace {

// Into the climb, past shader compiles and uploads, with the driving camera settled.
constexpr int kWarmUpFrames = 120;
constexpr int kMeasuredFrames = 400;

void drivingFrame(benchmark::State& state, bool gl) {
    bench::HeadlessFrame headless(state, gl);
    headless.inScene(state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}}, [&](engine::Engine& eng) {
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
    });
}

// A fixed count keeps every measured frame on the climb, before the goal's finish view.
BENCHMARK_CAPTURE(drivingFrame, gl, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, null, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);

// The physics of the longest frame the clock counts (a quarter second: 30 steps at 120 Hz) on
// the climb, taking turns with a 60 Hz frame's two steps on the same drive.
void longFramePhysics(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    bench::HeadlessFrame headless(state, false);
    headless.inScene(state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}}, [&](engine::Engine& eng) {
        eng.frame(bench::kFrameSeconds);
        if (game::GamePlay::instance) {
            game::GamePlay::instance->okObjective();
        }
        engine::Input::queueKey(engine::KeyCode::UpArrow, true);
        for (int i = 0; i < kWarmUpFrames / 4; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        engine::PhysicsWorld& physics = *engine::PhysicsWorld::current();
        double quarterUs = 0.0;
        double frameUs = 0.0;
        double quarterSteps = 0.0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            physics.physics(engine::Time::kMaxFrameSeconds);
            const auto t1 = Clock::now();
            quarterSteps += physics.stepsLastFrame();
            physics.physics(bench::kFrameSeconds);
            const auto t2 = Clock::now();
            quarterUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
            frameUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["quarter_second_us"] = quarterUs / n;
        state.counters["steps"] = quarterSteps / n;
        state.counters["frame_60hz_us"] = frameUs / n;
        state.counters["per_step_ratio"] = (quarterUs / quarterSteps) / (frameUs / (2.0 * n));
    });
}

// Thirty turns: about eight seconds of the climb, all before the goal.
BENCHMARK(longFramePhysics)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(30);

}  // namespace

BENCHMARK_MAIN();

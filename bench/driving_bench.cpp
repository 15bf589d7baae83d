// The driving scene ("GamePlay3a", level 1, the buggy climbing with accelerate held) at 1280×720
// headless: frame time with the GL device and with the null device (every engine step of the
// frame without GPU work), and the frame's draw calls and triangles summed over all passes, with
// the shadow pass's part, as counters. Budget: at most 150 draw calls and 200,000 triangles.
// The same frame from the lake viewpoint (the mirror lake in view), and both with the sun on.
// The same climb at night, its frames taking turns with the headlights and moonlight on and
// off: goal, the lit frame at most 1.10 of the unlit one with no extra draw calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "ambience/night_lights.h"
#include "driving_start.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/light.h"
#include "game/driving/game_play.h"
#include "headless_frame.h"
#include "rendering/reflection/mirror_viewpoint.h"
#include "vehicle/headlights.h"

namespace {

// Into the climb, past shader compiles and uploads, with the driving camera settled.
constexpr int kWarmUpFrames = 120;
constexpr int kMeasuredFrames = 400;

enum class View { Driving, Lake };

void drivingFrame(benchmark::State& state, bool gl, View view, bool sun) {
    bench::HeadlessFrame headless(state, gl);
    headless.inScene(state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}, {"soo", sun ? 1 : 0}},
                     [&](engine::Engine& eng) {
                         bench::passObjective(eng);
                         if (view == View::Lake) {
                             engine::GameObject* at = engine::GameObject::find("/LakeViewpoint");
                             auto* lake = at != nullptr
                                              ? at->getComponent<rendering::MirrorViewpoint>()
                                              : nullptr;
                             if (lake == nullptr) {
                                 state.SkipWithError("the driving scene has no lake viewpoint");
                                 return;
                             }
                             lake->Show(true);
                         }
                         bench::climb(eng, kWarmUpFrames);
                         headless.measure(state, eng);
                         const double frames = static_cast<double>(state.iterations());
                         state.counters["draw_call_budget_used"] =
                             state.counters["draw_calls"].value / frames / 150.0;
                         state.counters["triangle_budget_used"] =
                             state.counters["triangles"].value / frames / 200000.0;
                     });
}

// A fixed count keeps every measured frame on the climb, before the goal's finish view.
BENCHMARK_CAPTURE(drivingFrame, gl, true, View::Driving, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, null, false, View::Driving, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, lake_gl, true, View::Lake, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, lake_null, false, View::Lake, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, sun_gl, true, View::Driving, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(drivingFrame, lake_sun_gl, true, View::Lake, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);

// Every night light of the scene on (the night switch's own doing) or off (its component held).
void setNightLights(ambience::NightLights& lights, bool on) {
    lights.setEnabled(on);
    if (on) {
        return;
    }
    if (lights.moonlight) {
        lights.moonlight->setEnabled(false);
    }
    for (engine::Script* s : engine::World::current().liveScripts()) {
        if (auto* lamps = dynamic_cast<vehicle::Headlights*>(s)) {
            lamps->SetOn(false);
        }
    }
}

void nightLights(benchmark::State& state, bool gl) {
    using Clock = std::chrono::steady_clock;
    bench::HeadlessFrame headless(state, gl);
    headless.inScene(
        state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}, {"nt", 1}}, [&](engine::Engine& eng) {
            bench::passObjective(eng);
            ambience::NightLights* lights = nullptr;
            for (engine::Script* s : engine::World::current().liveScripts()) {
                if (auto* l = dynamic_cast<ambience::NightLights*>(s)) {
                    lights = l;
                }
            }
            if (lights == nullptr) {
                state.SkipWithError("the driving scene has no night lights");
                return;
            }
            engine::Input::queueKey(engine::KeyCode::UpArrow, true);
            for (int i = 0; i < kWarmUpFrames; ++i) {
                headless.frameToTheEnd(eng);
            }
            double litSeconds = 0.0, unlitSeconds = 0.0, litDraws = 0.0, unlitDraws = 0.0;
            for (auto _ : state) {
                for (bool on : {true, false}) {
                    setNightLights(*lights, on);
                    const auto t0 = Clock::now();
                    headless.frameToTheEnd(eng);
                    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                    const double draws = engine::RenderStats::lastFrame().drawCalls;
                    (on ? litSeconds : unlitSeconds) += seconds;
                    (on ? litDraws : unlitDraws) += draws;
                    if (on) {
                        state.SetIterationTime(seconds);
                    }
                }
            }
            const double n = static_cast<double>(state.iterations());
            state.counters["lit_ms"] = litSeconds / n * 1000.0;
            state.counters["unlit_ms"] = unlitSeconds / n * 1000.0;
            state.counters["lit_draw_calls"] = litDraws / n;
            state.counters["extra_draw_calls"] = (litDraws - unlitDraws) / n;
            state.counters["lit_to_unlit_ratio"] = litSeconds / unlitSeconds;
            state.counters["goal_ratio_at_most"] = 1.10;
        });
}

BENCHMARK_CAPTURE(nightLights, gl, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kMeasuredFrames / 2);
BENCHMARK_CAPTURE(nightLights, null, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kMeasuredFrames / 2);

// The physics of the longest frame the clock counts (a quarter second: 30 steps at 120 Hz) on
// the climb, taking turns with a 60 Hz frame's two steps on the same drive.
void longFramePhysics(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    bench::HeadlessFrame headless(state, false);
    headless.inScene(state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}}, [&](engine::Engine& eng) {
        bench::passObjective(eng);
        bench::climb(eng, kWarmUpFrames / 4);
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

// Restart and Next: the driving scene ("GamePlay3a", level 1) loaded again over itself, as the
// game does, timed from the request to its first frame drawn (parse, generate, build, start and
// that frame's uploads), at 1280×720 headless with the GL device and the null device. Each turn
// loads it cold (nothing generated kept) and then again (as Restart does), so both come from one
// run. The generate stage alone is also timed against the straightforward reference: every
// generator of the list run one after the other, nothing kept. Goal: a reload within 0.15 s and
// a cold load no slower than the reference load (reference generate + the rest of a cold load).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/generated_cache.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "headless_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kScene = "GamePlay3a";

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The scene loaded over the running one, to its first frame drawn.
double loadToFirstFrame(bench::HeadlessFrame& headless, engine::Engine& eng) {
    const auto t0 = Clock::now();
    if (!engine::SceneManager::loadSceneNow(kScene)) {
        return -1.0;
    }
    headless.frameToTheEnd(eng);
    return secondsSince(t0);
}

// Every generator of the scene's list, one after the other, nothing kept.
double referenceGenerate() {
    engine::SceneDocument doc = engine::parseSceneDocument(kScene, 0);
    const auto t0 = Clock::now();
    for (const auto& entry : doc.root["generate"]) {
        const engine::GeneratorFn fn =
            engine::Generators::find(entry["generator"].get<std::string>());
        const nlohmann::json params = entry.value("params", nlohmann::json::object());
        benchmark::DoNotOptimize(fn(params, entry.value("seed", uint64_t{1})).value);
    }
    return secondsSince(t0);
}

double generateStage() {
    engine::SceneDocument doc = engine::parseSceneDocument(kScene, 0);
    const auto t0 = Clock::now();
    engine::runGenerators(doc, [](float) {});
    return secondsSince(t0);
}

void sceneReload(benchmark::State& state, bool gl) {
    bench::HeadlessFrame headless(state, gl);
    headless.inScene(state, kScene, {{"Level", 1}, {"Vehicle", 1}}, [&](engine::Engine& eng) {
        headless.frameToTheEnd(eng);
        double cold = 0, reload = 0, reference = 0, coldGenerate = 0, warmGenerate = 0;
        for (auto _ : state) {
            engine::GeneratedCache::clear();
            const double c = loadToFirstFrame(headless, eng);
            const double r = loadToFirstFrame(headless, eng);
            if (c < 0 || r < 0) {
                state.SkipWithError("the driving scene did not load again");
                return;
            }
            state.SetIterationTime(r);
            cold += c;
            reload += r;
            reference += referenceGenerate();
            engine::GeneratedCache::clear();
            coldGenerate += generateStage();
            warmGenerate += generateStage();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["cold_ms"] = cold / n * 1000.0;
        state.counters["reload_ms"] = reload / n * 1000.0;
        state.counters["reload_goal_ms"] = 150.0;
        state.counters["generate_reference_ms"] = reference / n * 1000.0;
        state.counters["generate_cold_ms"] = coldGenerate / n * 1000.0;
        state.counters["generate_reload_ms"] = warmGenerate / n * 1000.0;
        // The cold load against the same load with the reference's serial generation.
        state.counters["cold_to_reference_load"] = cold / (cold - coldGenerate + reference);
        state.counters["reload_to_cold"] = reload / cold;
    });
}

BENCHMARK_CAPTURE(sceneReload, gl, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(sceneReload, null, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

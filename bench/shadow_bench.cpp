// The shadow benchmark scene ("ShadowBench": some 3,300 trees and 1,300 rocks under a shadowing
// sun, the camera on its fixed loop) at 1280×720 headless, with caster combining on and off in
// one run: the whole frame on the GL device, the shadow pass alone (recording and submitting
// every caster, on the null device so only the CPU's part counts), and the combining of 5,000
// trees. The shadow map is stretched over the whole forest so every caster is in it. Goals,
// printed as ratios at the end: at least 100 times fewer shadow draws with combining and at
// most a tenth of the shadow pass's CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ambience/tree_mesh.h"
#include "app/game_main.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/assets/material.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/draw_submitter.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/pipeline/shadow_pass.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/renderer.h"
#include "headless_frame.h"
#include "rendering/shadows/combined_shadows.h"
#include "rendering/shadows/switch_features.h"

namespace {

// Past shader compiles, uploads and the combining at the end of the first frame.
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 200;
constexpr int kMeasuredPasses = 200;
// Far enough to take in the whole forest from anywhere on the camera's loop.
constexpr float kShadowDistance = 1000.0f;
constexpr int kCombinedTrees = 5000;

// Per benchmark name, the figures the closing summary compares.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

// Runs `body` in the loaded benchmark scene with combining on or off.
template <class Body>
void inShadowBench(benchmark::State& state, bool combined, bench::HeadlessFrame& headless,
                   Body body) {
    if (!headless.ok()) {
        return;
    }
    engine::QualitySettings::setShadowDistance(kShadowDistance);
    rendering::SwitchFeatures::selection() = combined ? 0 : 1;
    headless.inScene(state, "ShadowBench", {}, [&](engine::Engine& eng) {
        for (int i = 0; i < kWarmUpFrames; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        body(eng);
    });
    rendering::SwitchFeatures::selection() = 0;
}

void shadowBenchFrame(benchmark::State& state, bool combined, bool gl) {
    bench::HeadlessFrame headless(state, gl);
    inShadowBench(state, combined, headless,
                  [&](engine::Engine& eng) { headless.measure(state, eng); });
}

void shadowPassOnly(benchmark::State& state, bool combined) {
    bench::HeadlessFrame headless(state, false);
    inShadowBench(state, combined, headless, [&](engine::Engine&) {
        engine::Camera* camera = engine::Camera::main();
        if (camera == nullptr) {
            state.SkipWithError("ShadowBench has no main camera");
            return;
        }
        engine::ShadowPass pass;
        engine::DrawSubmitter submitter;
        double draws = 0;
        for (auto _ : state) {
            engine::RenderStats::beginFrame();
            pass.render(*camera, *engine::RenderDevice::current(), submitter);
            draws += engine::RenderStats::thisFrame().shadowDrawCalls;
            engine::RenderStats::endFrame();
        }
        state.counters["shadow_draw_calls"] =
            benchmark::Counter(draws, benchmark::Counter::kAvgIterations);
    });
}

// 5,000 separate trees combined into their shadow meshes, on the null device.
void combineTrees(benchmark::State& state) {
    bench::HeadlessFrame headless(state, false);
    if (!headless.ok()) {
        return;
    }
    app::registerTypes();
    {
        engine::Engine eng;
        auto mesh =
            ambience::makeTreeMesh(8.0f, {0.36f, 0.25f, 0.16f, 1.0f}, {0.16f, 0.36f, 0.17f, 1.0f});
        auto material = std::make_shared<engine::Material>(engine::Shader::find("Standard"));
        std::vector<engine::Ref<engine::GameObject>> trees;
        for (int i = 0; i < kCombinedTrees; ++i) {
            engine::GameObject* tree = engine::GameObject::create("Tree");
            tree->transform().setPosition(
                {static_cast<float>(i % 70) * 4.0f, 0.0f, static_cast<float>(i / 70) * 4.0f});
            tree->addComponent<engine::MeshFilter>()->mesh = mesh;
            tree->addComponent<engine::MeshRenderer>()->sharedMaterials = {material};
            trees.emplace_back(tree);
        }
        engine::GameObject* holder = engine::GameObject::create("Shadows");
        auto* shadows = holder->addComponent<rendering::CombinedShadows>();
        // Combined by hand below, not by its own enabling.
        shadows->setEnabled(false);
        eng.frame(bench::kFrameSeconds);
        for (auto _ : state) {
            shadows->CombineObjects(trees, false, nullptr, false);
            state.PauseTiming();
            shadows->onDisable();
            eng.frame(bench::kFrameSeconds);
            state.ResumeTiming();
        }
        state.counters["objects"] = kCombinedTrees;
    }
    engine::SceneManager::reset();
}

BENCHMARK_CAPTURE(shadowBenchFrame, gl_combined, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(shadowBenchFrame, gl_separate, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(shadowBenchFrame, null_combined, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(shadowBenchFrame, null_separate, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(shadowPassOnly, null_combined, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasuredPasses);
BENCHMARK_CAPTURE(shadowPassOnly, null_separate, false)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasuredPasses);
BENCHMARK(combineTrees)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each run's CPU time per iteration for the closing comparison.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                const std::string name = run.run_name.function_name;
                figures()[name + "_cpu"] = run.GetAdjustedCPUTime();
                figures()[name + "_real"] = run.GetAdjustedRealTime();
                if (auto it = run.counters.find("shadow_draw_calls"); it != run.counters.end()) {
                    figures()[name + "_draws"] = it->second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printRatio(const char* what, const std::string& num, const std::string& den,
                const char* goal) {
    const auto& f = figures();
    const auto a = f.find(num), b = f.find(den);
    if (a == f.end() || b == f.end() || b->second == 0.0) {
        std::printf("%-44s not measured\n", what);
        return;
    }
    std::printf("%-44s %10.4g / %10.4g = %8.4g  (goal %s)\n", what, a->second, b->second,
                a->second / b->second, goal);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatio("shadow draws, separate / combined (GL frame)", "shadowBenchFrame/gl_separate_draws",
               "shadowBenchFrame/gl_combined_draws", ">= 100");
    printRatio("shadow pass CPU, combined / separate", "shadowPassOnly/null_combined_cpu",
               "shadowPassOnly/null_separate_cpu", "<= 0.1");
    printRatio("frame time, combined / separate (GL)", "shadowBenchFrame/gl_combined_real",
               "shadowBenchFrame/gl_separate_real", "lower is better");
    printRatio("frame time, combined / separate (null device)",
               "shadowBenchFrame/null_combined_real", "shadowBenchFrame/null_separate_real",
               "lower is better");
    return 0;
}

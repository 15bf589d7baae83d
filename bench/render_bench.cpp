// Frame time of the renderer's showcase scene ("RenderDemo") at 1280×720 headless, drawn by the
// GL device and by the null device (every engine step of the frame without GPU work), with the
// frame's draw statistics as counters.
#include <benchmark/benchmark.h>

#include "app/game_main.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "headless_frame.h"

namespace {

// Shader variants compile, meshes and textures upload and the probe renders in the first frames.
constexpr int kWarmUpFrames = 5;

void renderDemoFrame(benchmark::State& state, bool gl) {
    bench::HeadlessFrame headless(state, gl);
    if (!headless.ok()) {
        return;
    }
    app::registerTypes();
    engine::Engine eng;
    engine::RenderSystem render;
    eng.addSystem(&render);
    if (!engine::SceneManager::loadBuildList() ||
        !engine::SceneManager::loadSceneNow("RenderDemo")) {
        state.SkipWithError("the RenderDemo scene did not load");
    } else {
        for (int i = 0; i < kWarmUpFrames; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        // The camera_renders counter: the main camera and the reflection probe's six faces.
        headless.measure(state, eng);
    }
    eng.removeSystem(&render);
}

BENCHMARK_CAPTURE(renderDemoFrame, gl, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(renderDemoFrame, null, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

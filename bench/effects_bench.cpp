// The driving scene's two costly effects, each on its own at 1280×720 headless with the GL device:
// the lake seen from the lake viewpoint with its mirror reflection and with the reflection off,
// and the level-1 props from the driving camera with depth-map shadows and with the light camera
// off. Frame time, draw calls and camera renders come out per frame; compare each pair's ratio.
#include <benchmark/benchmark.h>

#include <memory>

#include "driving_start.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "game/driving/game_play.h"
#include "headless_frame.h"
#include "rendering/reflection/mirror_reflection.h"
#include "rendering/reflection/mirror_viewpoint.h"

namespace {

// Past shader compiles, uploads, the terrain paint and the first reflection and depth targets.
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 200;

enum class View { Lake, Props };

// Every effect but the measured one stays off, so each pair differs by that effect alone.
bool setUp(View view, bool effectOn) {
    engine::GameObject* light = engine::GameObject::findWithTag("LightCamera");
    engine::GameObject* lake = engine::GameObject::find("/HillWorld/Lake");
    auto* mirror = lake != nullptr ? lake->getComponent<rendering::MirrorReflection>() : nullptr;
    engine::GameObject* viewpoint = engine::GameObject::find("/LakeViewpoint");
    auto* lakeView =
        viewpoint != nullptr ? viewpoint->getComponent<rendering::MirrorViewpoint>() : nullptr;
    if (light == nullptr || mirror == nullptr || lakeView == nullptr) {
        return false;
    }
    if (view == View::Lake) {
        lakeView->Show(true);
        mirror->setEnabled(effectOn);
        light->setActive(false);
    } else {
        mirror->setEnabled(false);
        light->setActive(effectOn);
    }
    return true;
}

void effectFrame(benchmark::State& state, View view, bool effectOn) {
    bench::HeadlessFrame headless(state, true);
    headless.inScene(state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}}, [&](engine::Engine& eng) {
        bench::passObjective(eng);
        if (!setUp(view, effectOn)) {
            state.SkipWithError("the lake, its viewpoint or the light camera is missing");
            return;
        }
        for (int i = 0; i < kWarmUpFrames; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        headless.measure(state, eng);
    });
}

// A fixed count keeps the runs comparable; the vehicle stands at the spawn point throughout.
BENCHMARK_CAPTURE(effectFrame, lake_mirror, View::Lake, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(effectFrame, lake_no_mirror, View::Lake, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(effectFrame, props_depth_shadows, View::Props, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);
BENCHMARK_CAPTURE(effectFrame, props_no_shadows, View::Props, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kMeasuredFrames);

}  // namespace

BENCHMARK_MAIN();

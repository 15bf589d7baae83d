// Frame time of the renderer's showcase scene ("RenderDemo") at 1280×720 headless, drawn by the
// GL device and by the null device (every engine step of the frame without GPU work), with the
// frame's draw statistics as counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_types.h"
#include "engine/backend/egl/headless_context.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/asset_fields.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/procedural_textures.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_device.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_stats.h"
#include "engine/render/render_types_registry.h"
#include "engine/render/shader.h"
#include "engine/render/terrain_generators.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"

#ifndef SLOPESTER_ASSET_DIR
#define SLOPESTER_ASSET_DIR "assets"
#endif

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFrameSeconds = 1.0 / 60.0;
// Shader variants compile, meshes and textures upload and the probe renders in the first frames.
constexpr int kWarmUpFrames = 5;

// The registrations the game makes before loading its first scene.
void registerTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    engine::registerRenderAssetKinds();
    engine::registerProceduralTextureGenerators();
    engine::registerRenderTypes();
    engine::registerTerrainGenerators();
    engine::registerAudioTypes();
    engine::registerUiTypes();
    game::registerGameTypes();
}

void renderDemoFrame(benchmark::State& state, bool gl) {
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
    engine::RenderSettings::reset();
    engine::QualitySettings::reset();
    engine::RenderStats::reset();
    registerTypes();
    engine::RenderDevice::setCurrent(device.get());
    {
        engine::Engine eng;
        engine::RenderSystem render;
        eng.addSystem(&render);
        if (!engine::SceneManager::loadBuildList() ||
            !engine::SceneManager::loadSceneNow("RenderDemo")) {
            state.SkipWithError("the RenderDemo scene did not load");
        } else {
            for (int i = 0; i < kWarmUpFrames; ++i) {
                eng.frame(kFrameSeconds);
            }
            // Reading a pixel waits for the GPU, so a frame is timed to its last fragment.
            std::vector<uint8_t> pixel;
            double drawCalls = 0, triangles = 0, shadowDrawCalls = 0, cameraRenders = 0;
            for (auto _ : state) {
                eng.frame(kFrameSeconds);
                device->readScreen(1, 1, pixel);
                const engine::RenderStats& stats = engine::RenderStats::lastFrame();
                drawCalls += stats.drawCalls;
                triangles += stats.triangles;
                shadowDrawCalls += stats.shadowDrawCalls;
                cameraRenders += stats.cameraRenders;
            }
            using benchmark::Counter;
            state.counters["draw_calls"] = Counter(drawCalls, Counter::kAvgIterations);
            state.counters["triangles"] = Counter(triangles, Counter::kAvgIterations);
            state.counters["shadow_draw_calls"] = Counter(shadowDrawCalls, Counter::kAvgIterations);
            // The main camera and the reflection probe's six faces.
            state.counters["camera_renders"] = Counter(cameraRenders, Counter::kAvgIterations);
        }
        eng.removeSystem(&render);
    }
    // Everything holding GPU objects goes while its device is still current.
    engine::SceneManager::reset();
    engine::RenderSettings::reset();
    engine::Shader::clearLibrary();
    engine::RenderDevice::setCurrent(nullptr);
    device.reset();
    context.reset();
    engine::Log::setStderrEnabled(true);
}

// GL first: textures the engine caches for the process keep the handle of the first device.
BENCHMARK_CAPTURE(renderDemoFrame, gl, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(renderDemoFrame, null, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

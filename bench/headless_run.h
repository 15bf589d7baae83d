#pragma once

// The engine as a fresh process has it, for one headless run: a 1280×720 screen drawn by the GL
// device (an EGL surfaceless context) or by the null device, every process-wide setting reset
// (so no run inherits a render scale or full-screen flag an earlier one set), and a shipped scene
// loaded with the game's types. The benchmarks build on it; tests check that runs repeat.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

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
#include "engine/render/assets/shader.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/render_settings.h"
#include "engine/store/settings_store.h"

#ifndef SLOPESTER_ASSET_DIR
#define SLOPESTER_ASSET_DIR "assets"
#endif

namespace bench {

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 720;
inline constexpr double kFrameSeconds = 1.0 / 60.0;

// Holds the device for one run; `ok()` is false (with `error()`) when no GL context can be had.
// Everything holding GPU objects must go before it does.
class HeadlessRun {
public:
    explicit HeadlessRun(bool gl) {
        engine::Log::setStderrEnabled(false);
        if (gl) {
            context_ = engine::HeadlessContext::create(&error_);
            if (!context_) {
                error_ = "no headless OpenGL ES 3.0 context: " + error_;
                return;
            }
            device_ = engine::makeGlDevice(kWidth, kHeight, true);
        } else {
            device_ = engine::makeNullDevice();
        }
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        engine::LayerMask::load();
        engine::Screen::reset();
        engine::Screen::setSize(kWidth, kHeight);
        engine::Application::reset();
        engine::Application::setPlatform(engine::RuntimePlatform::Headless);
        engine::SceneManager::setDeterministic(true);
        engine::Time::reset();
        engine::RenderSettings::reset();
        engine::QualitySettings::reset();
        engine::RenderStats::reset();
        engine::RenderDevice::setCurrent(device_.get());
    }
    ~HeadlessRun() {
        engine::SceneManager::reset();
        engine::RenderSettings::reset();
        engine::Screen::reset();
        engine::Shader::clearLibrary();
        engine::RenderDevice::setCurrent(nullptr);
        device_.reset();
        context_.reset();
        engine::Log::setStderrEnabled(true);
    }
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    bool ok() const { return device_ != nullptr; }
    const std::string& error() const { return error_; }
    engine::RenderDevice& device() { return *device_; }

    // Loads `scene` into an engine with input, physics and rendering, every game type registered
    // and a store in memory holding `ints`, and runs `body` with that engine. False when there is
    // no device or the scene does not load.
    template <class Body>
    bool inScene(const std::string& scene, std::initializer_list<std::pair<const char*, int>> ints,
                 Body body) {
        if (!ok()) {
            return false;
        }
        app::registerTypes();
        engine::Input::reset();
        auto store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
        for (const auto& [key, value] : ints) {
            engine::Settings::setInt(key, value);
        }
        bool loaded = false;
        {
            engine::Engine eng;
            engine::InputSystem input;
            engine::PhysicsWorld physics;
            engine::RenderSystem render;
            eng.addSystem(&input);
            eng.addSystem(&physics);
            eng.addSystem(&render);
            loaded =
                engine::SceneManager::loadBuildList() && engine::SceneManager::loadSceneNow(scene);
            if (loaded) {
                body(eng);
            }
            eng.removeSystem(&render);
            eng.removeSystem(&physics);
            eng.removeSystem(&input);
        }
        engine::Settings::use(nullptr);
        engine::Input::reset();
        return loaded;
    }

private:
    std::string error_;
    std::unique_ptr<engine::HeadlessContext> context_;
    std::unique_ptr<engine::RenderDevice> device_;
};

}  // namespace bench

#pragma once

// The process-wide engine state a headless run of the real game starts from: clean clocks,
// input and physics settings, the shipped assets and layers, a 1280x720 screen, every game type.
#include "app/game_main.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/device/render_device.h"
#include "engine/store/settings_store.h"

namespace testing_support {

inline void prepareHeadlessGame(const char* assetDir) {
    engine::Time::reset();
    engine::Application::reset();
    engine::Physics::resetSettings();
    engine::Input::reset();
    engine::Log::setStderrEnabled(false);
    engine::Log::clearCapture();
    engine::Assets::setRoot(assetDir);
    engine::LayerMask::load();
    engine::Screen::setSize(1280, 720);
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::SceneManager::setDeterministic(true);
    app::registerTypes();
}

// Puts back what a headless game changed, once its engine is gone.
inline void finishHeadlessGame() {
    engine::SceneManager::reset();
    engine::Settings::use(nullptr);
    engine::RenderDevice::setCurrent(nullptr);
    engine::Input::reset();
    engine::Time::setTimeScale(1.0f);
    engine::Log::setStderrEnabled(true);
}

}  // namespace testing_support

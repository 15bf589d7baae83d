#pragma once

// What a headless run of the real game sets on a fresh engine: the shipped assets and layers, a
// 1280x720 screen, every game type. Make the Engine first, so this lands in its context and ends
// with it.
#include "app/game_main.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace testing_support {

inline void prepareHeadlessGame(const char* assetDir) {
    engine::Log::setStderrEnabled(false);
    engine::Log::clearCapture();
    engine::Assets::setRoot(assetDir);
    engine::LayerMask::load();
    engine::Screen::setSize(1280, 720);
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::SceneManager::setDeterministic(true);
    app::registerTypes();
}

}  // namespace testing_support

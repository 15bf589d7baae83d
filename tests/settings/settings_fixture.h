#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_mixer.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_types.h"
#include "settings/settings_types.h"

// A fresh engine with the null device, a store in memory and a 1920x1080 screen.
class SettingsTest : public ::testing::Test {
protected:
    // The engine is made before this runs, so each test starts from its defaults.
    SettingsTest() {
        engine::Screen::setSize(1920, 1080);
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::registerUiTypes();
        settings::registerSettingsTypes();
        engine::Settings::use(store.get());
        engine::RenderDevice::setCurrent(device.get());
        eng.addSystem(&input);
    }
    ~SettingsTest() override {
        engine::RenderDevice::setCurrent(nullptr);
        engine::Settings::use(nullptr);
    }

    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            eng.frame(dt);
        }
    }

    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::inMemory();
    std::unique_ptr<engine::RenderDevice> device = engine::makeNullDevice();
    engine::Engine eng;
    engine::InputSystem input;
};

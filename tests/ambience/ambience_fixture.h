/*
 * Sets up what the ambience tests share: registered component types, global settings and render
 * device, and an engine with input and render systems. Tests build objects and then step the
 * engine with frames(), which runs the components and draws.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ambience/ambience_types.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/render_settings.h"
#include "engine/render/scene/render_types_registry.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_types.h"

// A fresh engine drawing through the null device, with the game's shaders and a store in memory.
class AmbienceTest : public ::testing::Test {
protected:
    AmbienceTest() {
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        engine::registerUiTypes();
        engine::registerRenderTypes();
        ambience::registerAmbienceTypes();
        engine::Settings::use(store.get());
        engine::RenderDevice::setCurrent(device.get());
        eng.addSystem(&input);
        eng.addSystem(&render);
    }
    ~AmbienceTest() override {
        eng.removeSystem(&render);
        // The current device and store are global pointers to members of this fixture, so they are
        // cleared before those members are freed.
        engine::RenderDevice::setCurrent(nullptr);
        engine::Settings::use(nullptr);
        engine::Log::setStderrEnabled(true);
    }

    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            eng.frame(dt);
        }
    }

    // Members are built in this order and destroyed in reverse, so the store and the device
    // outlive the engine that uses them.
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::inMemory();
    std::unique_ptr<engine::RenderDevice> device = engine::makeNullDevice();
    engine::Engine eng;
    engine::InputSystem input;
    engine::RenderSystem render;
};

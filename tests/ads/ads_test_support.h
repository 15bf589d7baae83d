#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ads/ad_settings.h"
#include "ads/admob_server.h"
#include "app/game_main.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/store/settings_store.h"
#include "platform/ads/ads_sdks.h"

// A headless engine on the game's assets with a store in memory, fresh ad networks under
// `sim`, and nothing fetched yet this run.
class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        store = engine::SettingsStore::inMemory();
        newRun();
    }
    void TearDown() override { eng.reset(); }
    // Ends the engine and starts another on the same store, as the next launch of the game does:
    // nothing fetched, nothing loaded, fresh ad networks.
    void newRun() {
        // The old engine goes first, so the new one does not take over its state.
        eng.reset();
        eng = std::make_unique<engine::Engine>();
        engine::Application::setPlatform(engine::RuntimePlatform::Headless);
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        ads::AdSettings::reload();
        app::registerTypes();
        engine::Settings::use(store.get());
        platform::resetAdSdks(sim);
    }
    void use(platform::AdsSimConfig c) {
        sim = std::move(c);
        platform::resetAdSdks(sim);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            eng->frame(1.0 / 60.0);
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    // Frames (with real time passing for outside work) until `done`; false after 5 s.
    bool until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            eng->frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    template <class T>
    T* make(const std::string& name) {
        return engine::GameObject::create(name)->addComponent<T>();
    }

    // Members are destroyed in reverse order, so the engine would go before the store even without
    // TearDown().
    platform::AdsSimConfig sim;
    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<engine::Engine> eng;
};

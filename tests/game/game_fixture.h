#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_main.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"

// A copy of the game's assets in a new temporary folder (named from `prefix`), for a suite that
// changes or adds scenes and points the asset root there; empty, with a test failure, when no
// folder can be made.
inline std::filesystem::path copyOfGameAssets(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary folder for a copy of the assets";
        return {};
    }
    std::filesystem::copy(SLOPESTER_ASSET_DIR, pattern, std::filesystem::copy_options::recursive);
    return pattern;
}

// The real engine on the game's own assets, with a store in memory.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // First, so what follows is set on its fresh state and ends with it.
        eng = std::make_unique<engine::Engine>();
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        // Every type the shipped scenes use, the driving scene's vehicles included.
        app::registerTypes();
        store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
        ASSERT_TRUE(engine::SceneManager::loadBuildList());
    }
    void TearDown() override { eng.reset(); }

    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            eng->frame(dt);
        }
    }
    // Runs frames until the active scene is `name`; false after `limit` frames.
    bool runUntilScene(const std::string& name, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (engine::SceneManager::activeScene().name() == name) {
                return true;
            }
            eng->frame(1.0 / 60.0);
        }
        return engine::SceneManager::activeScene().name() == name;
    }

    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<engine::Engine> eng;
};

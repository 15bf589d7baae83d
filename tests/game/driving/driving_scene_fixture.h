#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_main.h"
#include "app/script.h"
#include "app/script_player.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/store/settings_store.h"
#include "tests/game/headless_game_setup.h"

// The real driving scene in process: every game type, input, physics and the null renderer, a
// store in memory, fixed 60 Hz frames.
class DrivingScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        eng = std::make_unique<engine::Engine>();
        testing_support::prepareHeadlessGame(SLOPESTER_ASSET_DIR);
        device = engine::makeNullDevice();
        engine::RenderDevice::setCurrent(device.get());
        store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
        eng->addSystem(&input);
        eng->addSystem(&physics);
        eng->addSystem(&render);
        ASSERT_TRUE(engine::SceneManager::loadBuildList());
    }

    void TearDown() override {
        eng->removeSystem(&render);
        eng->removeSystem(&physics);
        eng->removeSystem(&input);
        eng.reset();
    }

    // Loads the driving scene as level selection leaves it: the choice in the store.
    bool startLevel(int level, int vehicle) {
        // The choice must be stored before the load, because the scene reads it while setting up.
        // With UnlockedLevel equal to the level, winning it unlocks the next one.
        engine::Settings::setInt("Level", level);
        engine::Settings::setInt("Vehicle", vehicle);
        engine::Settings::setInt("UnlockedLevel", level);
        if (!engine::SceneManager::loadSceneNow("GamePlay3a")) {
            return false;
        }
        // Lets the loaded objects start and settle before a test looks at them.
        frames(2);
        return true;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            eng->frame(kFrame);
        }
    }

    // Frames until the log holds `text`; -1 when `limit` frames pass first.
    int framesUntilLog(const std::string& text, int limit) {
        // The log is read before each frame, so text already there gives 0. Messages from an
        // earlier run count too unless the capture is cleared first. Text that first appears in
        // the last allowed frame still gives -1.
        for (int i = 0; i < limit; ++i) {
            if (engine::Log::count(text) > 0) {
                return i;
            }
            eng->frame(kFrame);
        }
        return -1;
    }

    // Plays a script as the executable does, one step before each frame; "" when it ran to its
    // end, otherwise what stopped it.
    std::string play(const std::string& script, int frameLimit = 20 * 60) {
        app::ScriptParseResult parsed = app::parseScript(script);
        if (!parsed.error.empty()) {
            return parsed.error;
        }
        app::ScriptPlayer player(parsed.script, ".", {});
        for (int i = 0;
             i < frameLimit && player.beforeFrame() == app::ScriptPlayer::Status::Running; ++i) {
            eng->frame(kFrame);
        }
        if (player.status() == app::ScriptPlayer::Status::Running) {
            return "the script was still running after " + std::to_string(frameLimit) + " frames";
        }
        return player.status() == app::ScriptPlayer::Status::Finished ? "" : player.message();
    }

    std::unique_ptr<engine::RenderDevice> device;
    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<engine::Engine> eng;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
    engine::RenderSystem render;
};

/*
 * Helpers for loading a scene behind a progress bar and for swapping menu screens.
 * loadSceneRoutine() polls its load once a frame, and switchScreens() chains its switches through
 * one Switches object, whose first missing reference turns the later calls into no-ops. Switches
 * made before that point are not undone.
 */
#include "game/flow/scene_flow.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace game {

float loaderBarValue(float progress) {
    // A progress of 0.45 gives a half-full bar.
    return std::clamp(progress / kLoadReadyProgress, 0.0f, 1.0f);
}

engine::Routine loadSceneRoutine(std::string sceneName, engine::Ref<engine::Slider> bar) {
    std::shared_ptr<engine::SceneLoad> load = engine::SceneManager::loadSceneAsync(sceneName);
    while (!load->isDone()) {
        if (bar) {
            bar->setValue(loaderBarValue(load->progress()));
        }
        co_await engine::nextFrame();
    }
}

Switches& Switches::set(const engine::Ref<engine::GameObject>& obj, const char* field,
                        bool active) {
    if (!ok_) {
        return *this;
    }
    if (!obj) {
        ok_ = false;
        engine::Log::warning(owner_ + ": " + field + " is not set");
        return *this;
    }
    obj->setActive(active);
    return *this;
}

bool switchScreens(const std::string& owner, std::initializer_list<ScreenPair> leaving,
                   const ScreenPair& entering) {
    Switches s(owner);
    for (const ScreenPair& p : leaving) {
        // Leaving comes first, so a missing reference here also keeps the entering screen off.
        s.off(p.panel, p.panelField).off(p.script, p.scriptField);
    }
    s.on(entering.panel, entering.panelField).on(entering.script, entering.scriptField);
    return s.ok();
}

}  // namespace game

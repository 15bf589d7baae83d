#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/slider.h"

namespace game {

// A scene load reports 0.9 when it is ready to switch; the bar shows that as full.
inline constexpr float kLoadReadyProgress = 0.9f;
float loaderBarValue(float progress);

// Loads a scene in the background and, when given a bar, shows the load's progress on it each
// frame until the load is done (or has failed; the player then stays where they are).
engine::Routine loadSceneRoutine(std::string sceneName, engine::Ref<engine::Slider> bar = {});

// Switches scene objects on and off in order, as the menu screens do. At the first missing
// reference it stops, like a handler that cannot go on, and logs which one was missing; every
// later switch of the same list is then skipped.
class Switches {
public:
    explicit Switches(std::string owner) : owner_(std::move(owner)) {}
    Switches& on(const engine::Ref<engine::GameObject>& obj, const char* field) {
        return set(obj, field, true);
    }
    Switches& off(const engine::Ref<engine::GameObject>& obj, const char* field) {
        return set(obj, field, false);
    }
    Switches& set(const engine::Ref<engine::GameObject>& obj, const char* field, bool active);
    bool ok() const { return ok_; }

private:
    std::string owner_;
    bool ok_ = true;
};

// A menu screen: its panel and the object holding its component, switched together.
struct ScreenPair {
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::GameObject> script;
    const char* panelField;
    const char* scriptField;
};

// Leaves each of `leaving` and enters `entering`, in that order.
bool switchScreens(const std::string& owner, std::initializer_list<ScreenPair> leaving,
                   const ScreenPair& entering);

}  // namespace game

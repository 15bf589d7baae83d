/*
 * Turns one back key press into one click. Every enabled mark may run the search, which captures
 * the interface afresh and walks it from the top down; the first reachable button takes the press,
 * so later callers in that frame find none. The same raycast at an object's centre tells a screen
 * whether its panel is covered.
 */
#include "game/screens/back_key_button.h"

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_frame.h"

namespace game {
namespace {

// The control of `go` if a tap at its centre would press it now.
engine::Selectable* reachableControl(const engine::GameObject& go) {
    engine::Selectable* control = nullptr;
    if (!engine::uiControlProblem(go, &control).empty() || control == nullptr) {
        return nullptr;
    }
    const auto centre = engine::uiScreenCenter(go);
    engine::GameObject* hit = centre ? engine::uiRaycast(*centre) : nullptr;
    // Compares press targets, not the object hit, because the ray may land on a part of the
    // control.
    return hit != nullptr && engine::uiPressTarget(*hit) == control ? control : nullptr;
}

}  // namespace

void BackKeyButton::update() {
    pressBackKeyButton();
}

bool pressBackKeyButton() {
    if (!engine::Input::getKeyDown(engine::KeyCode::Escape)) {
        return false;
    }
    const engine::UiFrame frame = engine::UiFrame::capture();
    const auto& nodes = frame.nodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        auto* mark = it->object->getComponent<BackKeyButton>();
        if (mark == nullptr || !mark->enabled()) {
            continue;
        }
        engine::Selectable* control = reachableControl(*it->object);
        if (control == nullptr) {
            continue;
        }
        // Taken before the click, so a marked button that the click reveals cannot answer the same
        // press.
        if (!engine::Input::takeKeyDown(engine::KeyCode::Escape)) {
            return false;
        }
        control->click();
        return true;
    }
    return false;
}

bool backKeyReaches(const engine::GameObject& panel) {
    const auto centre = engine::uiScreenCenter(panel);
    if (!centre) {
        return true;
    }
    const engine::GameObject* hit = engine::uiRaycast(*centre);
    return hit != nullptr && hit->transform().isChildOf(&panel.transform());
}

}  // namespace game

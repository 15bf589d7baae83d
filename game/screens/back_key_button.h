#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

// Marks the button that the back key (Escape; the phone's back button) presses while it shows:
// a dialog's No or OK, a screen's Back, the driving level's Pause and Resume. A press goes to
// the top-most marked button that a tap at its centre would reach, so an open dialog closes
// before its screen goes back and nothing is pressed through a covering panel or ad.
class BackKeyButton : public engine::Script {
    ENGINE_COMPONENT(BackKeyButton)
public:
    // Before the screens, which act on a press that no marked button took.
    static constexpr int kExecutionOrder = -100;

    void update() override;
};

// Presses the top-most reachable marked button if the back key went down this frame and no
// one has taken the press yet; true when it did.
bool pressBackKeyButton();

// Whether a tap at the centre of `panel` lands on it or on something inside it; true also for
// a panel under no canvas, which nothing can cover.
bool backKeyReaches(const engine::GameObject& panel);

}  // namespace game

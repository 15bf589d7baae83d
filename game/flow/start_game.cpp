/*
 * Counts timeLeft down, writes it as a whole number and shows the button once it falls below zero.
 */
#include "game/flow/start_game.h"

#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/time.h"

namespace game {

std::string wholeNumberText(float value) {
    const double rounded = std::round(static_cast<double>(value));
    if (!std::isfinite(rounded)) {
        return "0";
    }
    // Rounding -0.3 gives negative zero, which "%.0f" would print as "-0"; it compares equal to
    // 0.0.
    if (rounded == 0.0) {
        return "0";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", rounded);
    return buf;
}

void StartGame::update() {
    timeLeft -= engine::Time::deltaTime();
    if (!startText) {
        return;
    }
    startText->text = wholeNumberText(timeLeft);
    if (timeLeft < 0.0f) {
        // Any later frame with a positive time step drops below zero again and repeats this
        // branch.
        timeLeft = 0.0f;
        if (!button) {
            return;
        }
        button->setActive(true);
    }
}

void StartGame::reflect(engine::Reflector& r) {
    r.field("timeLeft", timeLeft).field("startText", startText).field("button", button);
}

}  // namespace game

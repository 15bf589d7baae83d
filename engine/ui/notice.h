#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace engine {

// A short line of text over whatever screen is up, gone by itself after a few seconds. It is kept
// across scene loads and never catches a tap meant for the screen beneath.
class Notice {
public:
    // The object holding the notice; its text is on "/Notice/Panel/Text".
    static constexpr const char* kObjectName = "Notice";
    // Over the ad overlays, which would otherwise hide it.
    static constexpr int kSortingOrder = 30000;
    static constexpr float kDefaultSeconds = 4.0f;

    // Shows `text` for `seconds` of unscaled time, so that it also goes while the game is paused.
    // A notice still up is replaced.
    static Ref<GameObject> show(const std::string& text, float seconds = kDefaultSeconds);
};

}  // namespace engine

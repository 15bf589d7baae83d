#pragma once

#include <vector>

#include "platform/social/game_services.h"

namespace platform {

// The simulated achievements view: a canvas over everything (kept across scene loads) with a
// title, one row per achievement and a Close button. A tap on Close hides it.
class AchievementsOverlay {
public:
    static constexpr int kSortingOrder = 30000;
    static constexpr const char* kObjectName = "Game Services Achievements";

    static void show(const std::vector<Achievement>& achievements, bool signedIn);
    static void hide();
    static bool shown();
};

}  // namespace platform

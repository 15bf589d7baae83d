#pragma once

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace platform {

// The simulated ads on screen: canvases over the game's own user interface, kept across scene
// loads; their owner removes them.
class AdOverlay {
public:
    static constexpr int kBannerSortingOrder = 29000;
    static constexpr int kFullScreenSortingOrder = 29500;
    static constexpr float kBannerWidth = 320.0f;
    static constexpr float kBannerHeight = 50.0f;

    // A 320x50 banner at the top centre; a tap on it calls `onTap`.
    static engine::Ref<engine::GameObject> banner(const std::string& label,
                                                  std::function<void()> onTap);
    // A full-screen ad with a Close button that calls `onClose`.
    static engine::Ref<engine::GameObject> fullScreen(const std::string& label,
                                                      std::function<void()> onClose);
    static void remove(engine::Ref<engine::GameObject>& overlay);
};

}  // namespace platform

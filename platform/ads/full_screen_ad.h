#pragma once

#include <functional>
#include <string>

#include "platform/ads/ads_simulation.h"

namespace platform {

// How a full-screen ad ended.
enum class AdOutcome { Watched, Skipped, ClosedEarly };

// Plays one full-screen ad on the overlay. Headless, the simulated viewer ends it as
// configured; in a window the player's Close ends it (watched once the ad has run its length).
// `ended` runs once, on the main thread, after the overlay is gone.
void playFullScreenAd(const std::string& label, const AdBehaviour& behaviour,
                      std::function<void(AdOutcome)> ended);

const char* adOutcomeName(AdOutcome outcome);

}  // namespace platform

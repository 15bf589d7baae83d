#pragma once

#include "engine/core/event.h"

namespace platform {

// What a rewarded video came to, raised by the game's ad placements for whatever pays the
// reward out (the garage). Nothing happens while nobody listens, and a raise is never kept for
// a listener that comes later.
engine::Event<>& rewardGranted();
// No video was available to watch.
engine::Event<>& rewardFailed();

}  // namespace platform

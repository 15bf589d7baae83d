#pragma once

#include "engine/math/math.h"

namespace game {

enum class FailCause {
    // The vehicle went below the water's surface level.
    Fell,
    // The vehicle lay on its roof too long.
    UpsideDown,
};

// The line a failed drive writes, true to where the vehicle is: a fall only counts as the water
// inside the lake's shore; anywhere else the vehicle went through the ground or off the world.
const char* failReason(FailCause cause, const engine::Vector3& where);

}  // namespace game

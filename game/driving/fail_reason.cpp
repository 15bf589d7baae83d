/*
 * Picks a fixed message for a failed drive: an overturned car is answered at once, while a fall is
 * tested against the lake's circle first and the ground's rectangle second.
 */
#include "game/driving/fail_reason.h"

#include <cmath>

#include "game/world/hill_world_map.h"

namespace game {

const char* failReason(FailCause cause, const engine::Vector3& where) {
    if (cause == FailCause::UpsideDown) {
        return "Vehicle upside down";
    }
    const HillWorldMap* map = HillWorldMap::inScene();
    const HillWorldLayout* plan = map != nullptr ? map->plan() : nullptr;
    // A scene without a world plan only knows its water level.
    if (plan == nullptr) {
        return "Vehicle fell into the water";
    }
    const HillLake& lake = plan->lake;
    // The lake centre is a flat point whose y holds world z; a position exactly on the shore
    // counts as water.
    if (std::hypot(where.x - lake.center.x, where.z - lake.center.y) <= lake.radius) {
        return "Vehicle fell into the water";
    }
    const bool overGround =
        where.x >= 0.0f && where.x <= plan->size.x && where.z >= 0.0f && where.z <= plan->size.z;
    return overGround ? "Vehicle fell through the ground" : "Vehicle fell off the world";
}

}  // namespace game

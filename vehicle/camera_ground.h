#pragma once

#include <cstdint>

#include "engine/math/math.h"

namespace engine {
class GameObject;
}

namespace vehicle {

// Terrain and Props, the layers a camera must not sink into.
inline constexpr uint32_t kGroundLayers = (1u << 9) | (1u << 11);

// `wanted`, pulled in towards `pivot` when the ground stands between them, then lifted to at
// least `clearance` above the ground under it.
engine::Vector3 keepCameraClear(const engine::Vector3& pivot, const engine::Vector3& wanted,
                                float clearance, uint32_t groundLayers);

// The point a camera looks at on a vehicle: its mount (child 0 of its "Views") when it has
// one, else its object's position raised by `fallbackHeight`.
engine::Vector3 vehicleFocus(const engine::GameObject& vehicle, float fallbackHeight);

// Half the vehicle body's length and its height, from the root's box collider (defaults else).
engine::Vector2 vehicleExtent(const engine::GameObject& vehicle);

}  // namespace vehicle

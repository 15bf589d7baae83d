#pragma once

// Bullet shapes for colliders. Internal: only engine/physics/*.cpp include this.
#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

// Fills the proxy's shape, offset and volume for the collider at the given object scale; false
// (proxy untouched) when the collider has nothing to build from, such as a missing mesh.
bool buildShape(const Collider& c, const Vector3& scale, ColliderProxy& out);

}  // namespace engine::physics_detail

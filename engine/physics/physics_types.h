#pragma once

namespace engine {

// Registers the physics components (colliders, 2D colliders, Rigidbody) with the type registry.
void registerPhysicsTypes();

}  // namespace engine

#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/layer_mask.h"
#include "engine/math/math.h"

namespace engine {

class Collider;
class Rigidbody;

// Where a ray met a collider.
struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
};

// The settings the physics world reads, held by the engine's context.
struct PhysicsSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    // Row a, bit b: layers a and b pass through each other.
    uint32_t ignore[32]{};
    uint64_t matrixVersion = 0;
};

// Queries against the running physics world and the settings it reads.
class Physics {
public:
    // Nearest non-trigger collider on a layer in `layerMask` along the ray (direction need not be
    // unit length); false when nothing is hit or no physics world exists.
    static bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                        uint32_t layerMask = LayerMask::kEverything, RaycastHit* hit = nullptr,
                        bool hitTriggers = false);
    // Colliders (triggers included) on layers in `layerMask` touching the sphere, each once.
    static std::vector<Collider*> overlapSphere(const Vector3& center, float radius,
                                                uint32_t layerMask = LayerMask::kEverything);

    static Vector3 gravity() { return settings().gravity; }
    static void setGravity(const Vector3& g) { settings().gravity = g; }

    // Whether objects on layers a and b pass through each other (and triggers ignore them).
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
    static bool layersCollide(int a, int b) { return !getIgnoreLayerCollision(a, b); }
    // Every layer pair collides again, gravity back to -9.81 y.
    static void resetSettings();
    // Bumped by each change of the layer matrix, so the world refilters its pairs.
    static uint64_t layerMatrixVersion() { return settings().matrixVersion; }

private:
    static PhysicsSettings& settings() { return Context::current().state<PhysicsSettings>(); }
};

}  // namespace engine

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct ColliderProxy;
}

// The parameters a collider's shape is built from; a change rebuilds the shape.
struct ShapeKey {
    std::array<float, 8> values{};
    const void* asset = nullptr;
    uint64_t assetVersion = 0;
    bool operator==(const ShapeKey&) const = default;
};

// A solid (or, as a trigger, an overlap-reporting) shape of a game object for the physics world.
// It joins the Rigidbody on its object or nearest ancestor; without one it is static.
class Collider : public Behaviour {
public:
    Collider();
    ~Collider() override;

    enum class Kind { Box, Sphere, Capsule, Mesh, Terrain };
    virtual Kind kind() const = 0;
    virtual ShapeKey shapeKey() const = 0;

    // A trigger does not collide; it reports entering colliders to the scripts of both objects.
    bool isTrigger = false;

    // Every live collider, in creation order (the physics world adds them in this order).
    static const std::vector<Collider*>& all();

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderProxy* proxy_ = nullptr;
};

}  // namespace engine

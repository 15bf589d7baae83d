#pragma once

#include "engine/physics/collider.h"

namespace engine {

// An axis-aligned box in its object's space.
class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vector3 center{0.0f};
    Vector3 size{1.0f};

    Kind kind() const override { return Kind::Box; }
    ShapeKey shapeKey() const override;
    void reflect(Reflector& r) override;
};

// A sphere in its object's space; scaled by the largest axis of the object's scale.
class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    Vector3 center{0.0f};
    float radius = 0.5f;

    Kind kind() const override { return Kind::Sphere; }
    ShapeKey shapeKey() const override;
    void reflect(Reflector& r) override;
};

// A capsule whose total height (caps included) runs along an axis of its object: 0 x, 1 y, 2 z.
class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    Vector3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    Kind kind() const override { return Kind::Capsule; }
    ShapeKey shapeKey() const override;
    void reflect(Reflector& r) override;
};

}  // namespace engine

#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// A flat shape in the x–y plane of its object, for picking 2D objects by point (no simulation).
class Collider2D : public Behaviour {
public:
    Collider2D();
    ~Collider2D() override;

    Vector2 offset{0.0f};

    // Whether a world point (projected along z onto the object's plane) lies inside.
    virtual bool overlapPoint(const Vector2& point) const = 0;

    // Every live 2D collider, in creation order.
    static const std::vector<Collider2D*>& all();
};

// A rectangle of `size` centred on `offset`, turned and scaled with its object.
class BoxCollider2D : public Collider2D {
    ENGINE_COMPONENT(BoxCollider2D)
public:
    Vector2 size{1.0f};

    bool overlapPoint(const Vector2& point) const override;
    void reflect(Reflector& r) override;
};

// A circle scaled by the larger of its object's x and y scale.
class CircleCollider2D : public Collider2D {
    ENGINE_COMPONENT(CircleCollider2D)
public:
    float radius = 0.5f;

    bool overlapPoint(const Vector2& point) const override;
    void reflect(Reflector& r) override;
};

}  // namespace engine

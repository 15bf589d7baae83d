/*
 * Finds the 2D collider under a world point. Colliders list themselves in the engine's context for
 * as long as they live; the query walks that list, drops those that are inactive or on other
 * layers, asks each remaining shape whether it holds the point, and keeps the one with the
 * smallest z.
 */
#include "engine/physics/collider_2d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/context.h"
#include "engine/core/field_traits.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_2d.h"

namespace engine {
namespace {

// Held by the engine's context.
struct LiveRegistry {
    std::vector<Collider2D*> value{};
};

std::vector<Collider2D*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}

// The point in the object's own space, on the object's plane.
Vector3 toLocal(const Transform& t, const Vector2& point) {
    return t.inverseTransformPoint(Vector3(point, t.position().z));
}

}  // namespace

Collider2D::Collider2D() {
    registry().push_back(this);
}

Collider2D::~Collider2D() {
    std::erase(registry(), this);
}

const std::vector<Collider2D*>& Collider2D::all() {
    return registry();
}

bool BoxCollider2D::overlapPoint(const Vector2& point) const {
    const Vector3 local = toLocal(transform(), point);
    // The inverse transform has already undone rotation and scale, so plain half extents suffice.
    // Size (2, 1) at offset (0.5, 0) spans local x from -0.5 to 1.5, edges included; abs lets a
    // negative size work.
    return std::abs(local.x - offset.x) <= std::abs(size.x) * 0.5f &&
           std::abs(local.y - offset.y) <= std::abs(size.y) * 0.5f;
}

void BoxCollider2D::reflect(Reflector& r) {
    r.field("offset", offset).field("size", size);
}

bool CircleCollider2D::overlapPoint(const Vector2& point) const {
    const Transform& t = transform();
    const Vector3 scale = glm::abs(t.lossyScale());
    const Vector3 center = t.transformPoint(Vector3(offset, 0.0f));
    // Tested in world space, so the circle stays round under uneven scale: radius 0.5 at scale (2,
    // 3) gives 1.5.
    const float r = std::abs(radius) * std::max(scale.x, scale.y);
    const Vector2 d = point - Vector2(center.x, center.y);
    return glm::dot(d, d) <= r * r;
}

void CircleCollider2D::reflect(Reflector& r) {
    r.field("offset", offset).field("radius", radius);
}

Collider2D* Physics2D::overlapPoint(const Vector2& point, uint32_t layerMask) {
    Collider2D* best = nullptr;
    float bestZ = 0.0f;
    for (Collider2D* c : Collider2D::all()) {
        if (!c->isActiveAndEnabled() || c->destroyRequested() ||
            (LayerMask::maskOf(c->gameObject().layer()) & layerMask) == 0 ||
            !c->overlapPoint(point)) {
            continue;
        }
        const float z = c->transform().position().z;
        // The list is in creation order, so <= hands a tie to the later collider.
        if (best == nullptr || z <= bestZ) {
            best = c;
            bestZ = z;
        }
    }
    return best;
}

}  // namespace engine

/*
 * Tracks every living projector in a context-held list and builds the two matrices whose product
 * takes world positions to projector clip space. The list holds plain pointers without owning
 * them: the constructor adds one and the destructor removes it, so disabled projectors are listed
 * too.
 */
#include "engine/render/scene/projector.h"

#include "engine/core/context.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/transform.h"
#include "engine/render/assets/asset_fields.h"

namespace engine {
namespace {

// Held by the engine's context.
struct LiveRegistry {
    std::vector<Projector*> value{};
};

std::vector<Projector*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}

}  // namespace

Projector::Projector() {
    registry().push_back(this);
}

Projector::~Projector() {
    std::erase(registry(), this);
}

const std::vector<Projector*>& Projector::all() {
    return registry();
}

Matrix4x4 Projector::worldToProjectorMatrix() const {
    // Scale is fixed at 1, so scaling the object does not resize the projected volume.
    Matrix4x4 m = glm::inverse(trs(transform().position(), transform().rotation(), Vector3(1.0f)));
    for (int c = 0; c < 4; ++c) {
        // Flips the z row because GLM's projections look down -z: a point 5 units ahead goes from
        // z = 5 to z = -5.
        m[c][2] = -m[c][2];
    }
    return m;
}

Matrix4x4 Projector::projectionMatrix() const {
    const float a = aspectRatio > 0.0f ? aspectRatio : 1.0f;
    if (orthographic) {
        // The size is half the height: 10 with aspect 2 covers 40 by 20 units.
        const float h = orthographicSize;
        return glm::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * kDegToRad, a, nearClipPlane, farClipPlane);
}

void Projector::reflect(Reflector& r) {
    r.field("orthographic", orthographic)
        .field("orthographicSize", orthographicSize)
        .field("aspectRatio", aspectRatio)
        .field("nearClipPlane", nearClipPlane)
        .field("farClipPlane", farClipPlane)
        .field("fieldOfView", fieldOfView)
        .field("material", material)
        .field("ignoreLayers", ignoreLayers);
}

}  // namespace engine

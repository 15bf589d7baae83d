#pragma once

#include <array>

#include "engine/render/assets/render_types.h"

namespace engine {

// The six planes of a view volume taken from a view-projection matrix (GL clip convention), for
// culling boxes against cameras, lights, projectors and terrain chunks.
class Frustum {
public:
    Frustum() = default;
    explicit Frustum(const Matrix4x4& viewProjection);

    // False only when the box lies wholly outside one plane (conservative near corners).
    bool intersects(const Bounds& box) const;
    bool contains(const Vector3& point) const;

private:
    // xyz normal pointing inside, w distance: inside when dot(n, p) + w >= 0.
    std::array<Vector4, 6> planes_{};
};

}  // namespace engine

/*
 * Turns a view-projection matrix into six inward-facing planes and tests boxes and points against
 * them, stopping at the first plane that rules one out. A default-built frustum has all-zero
 * planes, which reject nothing.
 */
#include "engine/render/scene/frustum.h"

#include <cmath>

namespace engine {

Frustum::Frustum(const Matrix4x4& m) {
    // Rows of the matrix; element (row, column) is m[column][row].
    auto row = [&m](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps -w <= x <= w: the left bound, x + w >= 0, is r3 + r0 and the right is r3 -
    // r0; y and z follow suit.
    planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& p : planes_) {
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 0.0f) {
            p /= len;
        }
    }
}

bool Frustum::intersects(const Bounds& box) const {
    for (const auto& p : planes_) {
        const Vector3 n(p);
        // Half the box's size measured along the normal: n (0.6, 0.8, 0) with extents (1, 2, 3)
        // gives 2.2, so a centre 2 units outside still counts as touching.
        const float reach = std::abs(n.x) * box.extents.x + std::abs(n.y) * box.extents.y +
                            std::abs(n.z) * box.extents.z;
        if (glm::dot(n, box.center) + p.w + reach < 0.0f) {
            return false;
        }
    }
    return true;
}

bool Frustum::contains(const Vector3& point) const {
    for (const auto& p : planes_) {
        if (glm::dot(Vector3(p), point) + p.w < 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace engine

#include "engine/render/assets/render_types.h"

#include <cmath>

namespace engine {

void Bounds::encapsulate(const Vector3& p) {
    *this = fromMinMax(glm::min(min(), p), glm::max(max(), p));
}

void Bounds::encapsulate(const Bounds& b) {
    *this = fromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
}

bool Bounds::intersects(const Bounds& b) const {
    const Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
    return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z &&
           hi.z >= blo.z;
}

bool Bounds::contains(const Vector3& p) const {
    const Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Bounds Bounds::transformed(const Matrix4x4& m) const {
    // Centre by the full matrix; each world half-size is the sum of the absolute contributions of
    // the local half-sizes along the matrix's axes.
    const Vector3 c = Vector3(m * Vector4(center, 1.0f));
    Vector3 e{0.0f};
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            e[row] += std::abs(m[col][row]) * extents[col];
        }
    }
    return {c, e};
}

}  // namespace engine

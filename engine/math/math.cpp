#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float wrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0.0f) {
        w += 360.0f;
    }
    if (w >= 360.0f) {
        w -= 360.0f;
    }
    return w;
}

}  // namespace

Quaternion quatIdentity() {
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

Quaternion quatAngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

Quaternion quatFromEuler(const Vector3& degrees) {
    const Quaternion qx = quatAngleAxis(degrees.x, {1, 0, 0});
    const Quaternion qy = quatAngleAxis(degrees.y, {0, 1, 0});
    const Quaternion qz = quatAngleAxis(degrees.z, {0, 0, 1});
    return glm::normalize(qy * qx * qz);
}

Vector3 eulerFromQuat(const Quaternion& q) {
    const Matrix3x3 m = glm::mat3_cast(glm::normalize(q));
    // R = Ry * Rx * Rz; element (row, column) is m[column][row].
    const float r12 = m[2][1];
    // atan2 over cos(x) keeps precision near straight up or down, where asin loses it.
    const float cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
    float x = std::atan2(-r12, cx);
    float y = 0.0f;
    float z = 0.0f;
    if (cx > 1e-6f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: roll folds into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg)};
}

Matrix4x4 trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

}  // namespace engine

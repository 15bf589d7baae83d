#pragma once

// The engine's math types: column vectors, column-major 4x4 single-precision matrices
// (m[column][row]), unit quaternions. Euler angles are degrees applied z, then x, then y.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;
using Matrix3x3 = glm::mat3;

// Linear RGBA, each channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Vector4 toVector() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

// Rotation by Euler angles in degrees: about z, then x, then y (world axes in that order).
Quaternion quatFromEuler(const Vector3& degrees);
// The inverse of quatFromEuler; each angle in [0, 360).
Vector3 eulerFromQuat(const Quaternion& q);
Quaternion quatAngleAxis(float degrees, const Vector3& axis);
Matrix4x4 trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
Quaternion quatIdentity();

}  // namespace engine

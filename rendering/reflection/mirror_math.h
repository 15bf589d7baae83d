#pragma once

#include "engine/math/math.h"

namespace engine {
class Camera;
}

namespace rendering::mirror {

// Fills `m` with the reflection across `plane` (n.x, n.y, n.z, d).
void reflectionMatrix(engine::Matrix4x4& m, const engine::Vector4& plane);
// The plane through `point` + `normal` · offset, in `camera`'s space, facing `sideSign`.
engine::Vector4 cameraSpacePlane(const engine::Camera& camera, const engine::Vector3& point,
                                 const engine::Vector3& normal, float sideSign, float offset);
// Copies what a reflection camera must share with the camera it mirrors.
void copyCameraModes(engine::Camera* source, engine::Camera* destination);
// Replaces the near plane of `projection` by `clipPlane` (camera space).
void obliqueMatrix(engine::Matrix4x4& projection, const engine::Vector4& clipPlane);
float sgn(float a);

}  // namespace rendering::mirror

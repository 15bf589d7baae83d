#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class RenderTexture;
class Transform;
}  // namespace engine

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

// (Re)makes the square reflection target when it is missing or `size` changed since it was made.
void ensureReflectionTarget(std::shared_ptr<engine::RenderTexture>& target, int& madeWithSize,
                            int size, const std::string& name);
// The reflection camera kept for `viewer` under its instance id, made on first use: a disabled
// camera with a sky box and a lens-flare layer on a hidden object posed like `surface`.
engine::Camera* reflectionCameraFor(std::map<int, engine::Ref<engine::Camera>>& cameras,
                                    const engine::Camera& viewer, const std::string& objectName,
                                    const engine::Transform& surface);

// Releases the reflection target and destroys every reflection camera made for it.
void releaseReflectionObjects(std::shared_ptr<engine::RenderTexture>& target,
                              std::map<int, engine::Ref<engine::Camera>>& cameras);

}  // namespace rendering::mirror

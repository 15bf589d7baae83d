/*
 * Supplies the plane, matrix and camera helpers that the mirror surfaces share. The target and the
 * camera map belong to the caller and are passed in by reference. A caller obtains both first,
 * copies the viewer's modes, sets the mirrored view on the reflection camera, and only then asks
 * for the camera-space plane, because that plane is measured with the camera's current view
 * matrix.
 */
#include "rendering/reflection/mirror_math.h"

#include "engine/core/game_object.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/lens_flare_layer.h"
#include "engine/render/scene/skybox.h"

namespace rendering::mirror {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

// Matrices are glm's column-major: m[column][row].
void reflectionMatrix(Matrix4x4& m, const Vector4& plane) {
    // Each point p becomes p − 2(n·p + d)n, a true reflection only if the normal has unit length.
    // For the plane (0, 1, 0, -2), which is y = 2, m[1][1] is -1 and m[3][1] is 4, so a point at y
    // = 5 lands at y = -1.
    const float x = plane.x;
    const float y = plane.y;
    const float z = plane.z;
    const float w = plane.w;
    m[0][0] = 1.0f - (2.0f * x) * x;
    m[1][0] = (-2.0f * x) * y;
    m[2][0] = (-2.0f * x) * z;
    m[3][0] = (-2.0f * w) * x;
    m[0][1] = (-2.0f * y) * x;
    m[1][1] = 1.0f - (2.0f * y) * y;
    m[2][1] = (-2.0f * y) * z;
    m[3][1] = (-2.0f * w) * y;
    m[0][2] = (-2.0f * z) * x;
    m[1][2] = (-2.0f * z) * y;
    m[2][2] = 1.0f - (2.0f * z) * z;
    m[3][2] = (-2.0f * w) * z;
    m[0][3] = 0.0f;
    m[1][3] = 0.0f;
    m[2][3] = 0.0f;
    m[3][3] = 1.0f;
}

Vector4 cameraSpacePlane(const engine::Camera& camera, const Vector3& point, const Vector3& normal,
                         float sideSign, float offset) {
    const Vector3 q = point + normal * offset;
    const Matrix4x4 m = camera.worldToCameraMatrix();
    const Vector3 qc = Vector3(m * Vector4(q, 1.0f));
    // A w of 0 keeps the camera's translation out of the direction. The sign turns the plane round
    // without moving it, since d below is derived from the signed normal.
    const Vector3 n = glm::normalize(Vector3(m * Vector4(normal, 0.0f))) * sideSign;
    return {n.x, n.y, n.z, -((qc.x * n.x + qc.y * n.y) + qc.z * n.z)};
}

void copyCameraModes(engine::Camera* source, engine::Camera* destination) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    destination->clearFlags = source->clearFlags;
    destination->backgroundColor = source->backgroundColor;
    if (source->clearFlags == engine::CameraClearFlags::Skybox) {
        auto* sky = source->getComponent<engine::SkyboxComponent>();
        auto* mySky = destination->getComponent<engine::SkyboxComponent>();
        if (mySky != nullptr) {
            // Otherwise the destination would keep the sky material copied by an earlier call.
            if (sky == nullptr || !sky->material) {
                mySky->setEnabled(false);
            } else {
                mySky->setEnabled(true);
                mySky->material = sky->material;
            }
        }
    }
    destination->farClipPlane = source->farClipPlane;
    destination->nearClipPlane = source->nearClipPlane;
    destination->orthographic = source->orthographic;
    destination->fieldOfView = source->fieldOfView;
    destination->setAspect(source->aspect());
    destination->orthographicSize = source->orthographicSize;
}

void obliqueMatrix(Matrix4x4& projection, const Vector4& clipPlane) {
    // q is the camera-space point that projects to depth 1 in the corner the plane faces. Scaling
    // the plane so that c·q = 2 leaves q at depth 2 − 1 = 1, while points on the plane get z = −w,
    // the near limit. The plane must not pass through q, or the scale divides by zero.
    const Vector4 q = glm::inverse(projection) * Vector4(sgn(clipPlane.x), sgn(clipPlane.y), 1, 1);
    const Vector4 c = clipPlane * (2.0f / glm::dot(clipPlane, q));
    // Row 2 of the projection becomes c − row 3.
    for (int col = 0; col < 4; ++col) {
        projection[col][2] = c[col] - projection[col][3];
    }
}

float sgn(float a) {
    if (a > 0.0f) {
        return 1.0f;
    }
    if (a < 0.0f) {
        return -1.0f;
    }
    return 0.0f;
}

void ensureReflectionTarget(std::shared_ptr<engine::RenderTexture>& target, int& madeWithSize,
                            int size, const std::string& name) {
    if (target && madeWithSize == size) {
        return;
    }
    // Materials can still share ownership of the old texture, so it is released explicitly instead
    // of waiting for the last pointer to go.
    if (target) {
        target->release();
    }
    target = std::make_shared<engine::RenderTexture>(size, size, 16);
    target->name = name;
    target->isPowerOfTwo = true;
    target->hideFlags = engine::DontSave;
    madeWithSize = size;
}

engine::Camera* reflectionCameraFor(std::map<int, engine::Ref<engine::Camera>>& cameras,
                                    const engine::Camera& viewer, const std::string& objectName,
                                    const engine::Transform& surface) {
    auto it = cameras.find(viewer.instanceId());
    // An entry whose reference has become empty falls through and is replaced under the same id.
    if (it != cameras.end() && it->second) {
        return it->second.get();
    }
    auto* go = engine::GameObject::create(objectName);
    auto* camera = go->addComponent<engine::Camera>();
    go->addComponent<engine::SkyboxComponent>();
    camera->setEnabled(false);
    go->transform().setPositionAndRotation(surface.position(), surface.rotation());
    go->addComponent<engine::LensFlareLayer>();
    go->setHideFlags(engine::HideAndDontSave);
    cameras[viewer.instanceId()] = engine::Ref<engine::Camera>(camera);
    return camera;
}

void releaseReflectionObjects(std::shared_ptr<engine::RenderTexture>& target,
                              std::map<int, engine::Ref<engine::Camera>>& cameras) {
    if (target) {
        target->release();
        target.reset();
    }
    // Destroying the whole object takes the sky box and flare layer along with the camera.
    for (auto& [id, camera] : cameras) {
        if (camera) {
            engine::destroyImmediate(&camera->gameObject());
        }
    }
    cameras.clear();
}

}  // namespace rendering::mirror

/*
 * Draws a planar mirror by rendering the scene a second time, through a camera reflected in the
 * object's plane, just before the object itself is drawn. The draw callback does all the work in
 * one pass: it fetches the target and camera, sets the mirrored view and clipped projection,
 * renders, and hands the texture to the materials. It changes global state (pixel light count,
 * culling direction, the static s_InsideRendering flag) and has to put each back before it
 * returns. The geometry and object handling are delegated to the mirror helpers.
 */
#include "rendering/reflection/mirror_reflection.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/lens_flare_layer.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/render_settings.h"
#include "engine/render/scene/renderer.h"
#include "engine/render/scene/skybox.h"
#include "rendering/reflection/mirror_math.h"

namespace rendering {

using engine::Camera;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

MirrorReflection::~MirrorReflection() = default;

void MirrorReflection::reflect(engine::Reflector& r) {
    r.field("flipYAxis", flipYAxis)
        .field("m_DisablePixelLights", m_DisablePixelLights)
        .field("m_TextureSize", m_TextureSize)
        .field("m_ClipPlaneOffset", m_ClipPlaneOffset)
        .field("m_ReflectLayers", m_ReflectLayers);
}

void MirrorReflection::onWillRenderObject() {
    auto* rend = getComponent<engine::Renderer>();
    if (!enabled() || rend == nullptr || !rend->sharedMaterial() || !rend->enabled()) {
        return;
    }
    Camera* cam = Camera::current();
    if (cam == nullptr) {
        return;
    }
    if (s_InsideRendering) {
        return;
    }
    // From here to the end there is no early return: if the flag stayed set, every later call on
    // any mirror would stop at the check above.
    s_InsideRendering = true;

    Camera* reflectionCamera = nullptr;
    CreateMirrorObjects(*cam, reflectionCamera);

    const Vector3 pos = transform().position();
    const Vector3 normal = flipYAxis ? -transform().up() : transform().up();

    const int oldPixelLightCount = engine::QualitySettings::pixelLightCount();
    if (m_DisablePixelLights) {
        engine::QualitySettings::setPixelLightCount(0);
    }
    UpdateCameraModes(cam, reflectionCamera);

    // The offset moves the mirror plane along the normal. With the object at y = 2, normal up and
    // offset 0.07, d is -2.07, so a camera at y = 5 is mirrored to y = -0.86.
    const float d = -((pos.x * normal.x + pos.y * normal.y) + pos.z * normal.z) - m_ClipPlaneOffset;
    const Vector4 reflectionPlane(normal, d);
    Matrix4x4 reflection(0.0f);
    CalculateReflectionMatrix(reflection, reflectionPlane);
    const Vector3 oldPos = cam->transform().position();
    const Vector3 newPos = Vector3(reflection * Vector4(oldPos, 1.0f));
    // World points are reflected first and then seen by the viewer's own view. This has to precede
    // CameraSpacePlane, which reads the matrix back from reflectionCamera.
    reflectionCamera->setWorldToCameraMatrix(cam->worldToCameraMatrix() * reflection);

    // Clipping at the mirror plane keeps objects behind the mirror out of the reflection.
    const Vector4 clipPlane = CameraSpacePlane(*reflectionCamera, pos, normal, 1.0f);
    reflectionCamera->setProjectionMatrix(cam->calculateObliqueMatrix(clipPlane));
    reflectionCamera->cullingMask = m_ReflectLayers;
    reflectionCamera->targetTexture = m_ReflectionTexture;

    // A reflection reverses triangle winding, so without this the back faces would be drawn
    // instead of the front ones.
    engine::GL::invertCulling() = true;
    engine::Transform& rt = reflectionCamera->transform();
    rt.setPosition(newPos);
    const Vector3 euler = cam->transform().eulerAngles();
    rt.setEulerAngles({0.0f, euler.y, euler.z});
    reflectionCamera->render();
    rt.setPosition(oldPos);
    engine::GL::invertCulling() = false;

    // Set again at each draw, because a size change replaces the texture object.
    for (const auto& mat : rend->sharedMaterials) {
        if (mat && mat->hasProperty("_ReflectionTex")) {
            mat->setTexture("_ReflectionTex", m_ReflectionTexture);
        }
    }
    if (m_DisablePixelLights) {
        engine::QualitySettings::setPixelLightCount(oldPixelLightCount);
    }
    s_InsideRendering = false;
}

// Nothing needs to be rebuilt on enabling: the next draw finds no target and no cameras and makes
// them again.
void MirrorReflection::onDisable() {
    mirror::releaseReflectionObjects(m_ReflectionTexture, m_ReflectionCameras);
}

void MirrorReflection::CreateMirrorObjects(Camera& currentCamera, Camera*& reflectionCamera) {
    mirror::ensureReflectionTarget(m_ReflectionTexture, m_OldReflectionTextureSize, m_TextureSize,
                                   "__MirrorReflection" + std::to_string(instanceId()));
    reflectionCamera =
        mirror::reflectionCameraFor(m_ReflectionCameras, currentCamera,
                                    "Mirror Refl Camera id" + std::to_string(instanceId()) +
                                        " for " + std::to_string(currentCamera.instanceId()),
                                    transform());
}

void MirrorReflection::UpdateCameraModes(Camera* src, Camera* dest) {
    mirror::copyCameraModes(src, dest);
}

void MirrorReflection::CalculateReflectionMatrix(Matrix4x4& reflectionMat, const Vector4& plane) {
    mirror::reflectionMatrix(reflectionMat, plane);
}

// Passes the same offset that shifts the reflection plane in onWillRenderObject, so clipping and
// mirroring use one plane.
Vector4 MirrorReflection::CameraSpacePlane(const Camera& cam, const Vector3& pos,
                                           const Vector3& normal, float sideSign) const {
    return mirror::cameraSpacePlane(cam, pos, normal, sideSign, m_ClipPlaneOffset);
}

float MirrorReflection::sgn(float a) {
    return mirror::sgn(a);
}

}  // namespace rendering

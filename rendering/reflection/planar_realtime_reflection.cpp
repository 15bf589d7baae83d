/*
 * Renders a planar reflection for a surface whose plane can come from its transform or from its
 * mesh, and gives the materials both the reflected image and a projection matrix for looking it
 * up. Each draw first settles the normal and the final clip offset, then renders through a
 * mirrored camera, then fills the materials. The offset is kept in m_finalClipPlaneOffset, which
 * CameraSpacePlane reads, so it must be computed before that call. Pixel lights, culling direction
 * and s_InsideRendering are changed during the render and put back afterwards.
 */
#include "rendering/reflection/planar_realtime_reflection.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/lens_flare_layer.h"
#include "engine/render/scene/mesh_filter.h"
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

namespace {
// Layer 4 holds the surfaces themselves (water) and is never reflected.
constexpr int kNeverReflectedLayer = 4;
}  // namespace

PlanarRealtimeReflection::~PlanarRealtimeReflection() = default;

void PlanarRealtimeReflection::reflect(engine::Reflector& r) {
    r.field("m_DisablePixelLights", m_DisablePixelLights)
        .field("m_TextureResolution", m_TextureResolution)
        .field("m_clipPlaneOffset", m_clipPlaneOffset)
        .field("m_NormalsFromMesh", m_NormalsFromMesh)
        .field("m_BaseClipOffsetFromMesh", m_BaseClipOffsetFromMesh)
        .field("m_BaseClipOffsetFromMeshInverted", m_BaseClipOffsetFromMeshInverted)
        .field("m_calculatedNormal", m_calculatedNormal)
        .field("m_ReflectLayers", m_ReflectLayers);
}

void PlanarRealtimeReflection::onWillRenderObject() {
    auto* rend = getComponent<engine::Renderer>();
    if (!enabled() || rend == nullptr || !rend->sharedMaterial() || !rend->enabled()) {
        return;
    }
    Camera* cam = Camera::current();
    if (cam == nullptr) {
        return;
    }

    // The plane may come from the mesh: its first normal, and its first vertex's distance from
    // the object's origin as extra clip offset.
    auto* filter = getComponent<engine::MeshFilter>();
    const engine::Mesh* mesh = filter != nullptr ? filter->mesh.get() : nullptr;
    // If the mesh has no normals, m_calculatedNormal keeps its earlier or loaded value, and that
    // value is still used below while m_NormalsFromMesh is on.
    if (m_NormalsFromMesh && mesh != nullptr && !mesh->normals.empty()) {
        m_calculatedNormal = transform().transformDirection(mesh->normals[0]);
    }
    // The distance is in world units, so the object's scale counts. A first vertex at (0, 0.5, 0)
    // under a scale of 2 gives 1.0; with an m_clipPlaneOffset of 0.07 the final offset is 1.07, or
    // -0.93 when inverted.
    float meshOffset = 0.0f;
    if (mesh != nullptr && !mesh->vertices.empty()) {
        meshOffset =
            glm::distance(transform().position(), transform().transformPoint(mesh->vertices[0]));
    }
    // If both mesh options are on, this one wins.
    if (m_BaseClipOffsetFromMesh && mesh != nullptr) {
        m_finalClipPlaneOffset = m_clipPlaneOffset + meshOffset;
    } else if (m_BaseClipOffsetFromMeshInverted && mesh != nullptr) {
        m_finalClipPlaneOffset = m_clipPlaneOffset - meshOffset;
    } else {
        m_finalClipPlaneOffset = m_clipPlaneOffset;
    }

    if (s_InsideRendering) {
        return;
    }
    // Must be cleared on every path out after this point, or later calls would return at the check
    // above.
    s_InsideRendering = true;

    Camera* reflectionCamera = nullptr;
    CreateSurfaceObjects(*cam, reflectionCamera);

    const Vector3 pos = transform().position();
    const Vector3 normal =
        m_NormalsFromMesh && filter != nullptr ? m_calculatedNormal : transform().up();

    // The count is a global quality setting, so it is remembered here and restored once the
    // reflection has been drawn.
    const int oldPixelLightCount = engine::QualitySettings::pixelLightCount();
    if (m_DisablePixelLights) {
        engine::QualitySettings::setPixelLightCount(0);
    }
    UpdateCameraModes(cam, reflectionCamera);

    const float d =
        -((pos.x * normal.x + pos.y * normal.y) + pos.z * normal.z) - m_finalClipPlaneOffset;
    Matrix4x4 reflection(0.0f);
    CalculateReflectionMatrix(reflection, Vector4(normal, d));
    const Vector3 oldPos = cam->transform().position();
    const Vector3 newPos = Vector3(reflection * Vector4(oldPos, 1.0f));
    // CameraSpacePlane below takes its view matrix from reflectionCamera, so the mirrored view has
    // to be in place first.
    reflectionCamera->setWorldToCameraMatrix(cam->worldToCameraMatrix() * reflection);

    const Vector4 clipPlane = CameraSpacePlane(*reflectionCamera, pos, normal, 1.0f);
    // Works on a copy: the near plane is moved onto the surface for the reflection only, and the
    // viewer's projection stays as it was.
    Matrix4x4 projection = cam->projectionMatrix();
    CalculateObliqueMatrix(projection, clipPlane);
    reflectionCamera->setProjectionMatrix(projection);
    // The mask is cleared as unsigned bits and cast back: a value of -1, all layers, becomes -17,
    // all but bit 4.
    reflectionCamera->cullingMask =
        static_cast<int>(static_cast<unsigned>(m_ReflectLayers) & ~(1u << kNeverReflectedLayer));
    reflectionCamera->targetTexture = m_ReflectionTexture;

    // Mirroring turns triangles inside out, so front and back faces swap for this render.
    engine::GL::invertCulling() = true;
    engine::Transform& rt = reflectionCamera->transform();
    rt.setPosition(newPos);
    const Vector3 euler = cam->transform().eulerAngles();
    // Pitch is dropped here, so the transform only approximates the mirrored pose; the exact one
    // is in the view matrix set above.
    rt.setEulerAngles({0.0f, euler.y, euler.z});
    reflectionCamera->render();
    rt.setPosition(oldPos);
    engine::GL::invertCulling() = false;

    // Materials without the property are skipped, as are empty slots.
    for (const auto& mat : rend->sharedMaterials) {
        if (mat && mat->hasProperty("_ReflectionTex")) {
            mat->setTexture("_ReflectionTex", m_ReflectionTexture);
        }
    }
    // Object space → the viewing camera's 0..1 screen and depth, without the object's scale.
    const Matrix4x4 bias =
        glm::scale(glm::translate(Matrix4x4(1.0f), Vector3(0.5f)), Vector3(0.5f));
    // Every component must be nonzero, since the next line divides by it. A scale of 2 gives 0.5,
    // which cancels the factor 2 inside localToWorld and leaves rotation and translation.
    const Vector3 s = transform().lossyScale();
    const Matrix4x4 unscale = glm::scale(Matrix4x4(1.0f), 1.0f / s);
    // Applied from right to left: object to world, viewer's view, viewer's projection, then bias,
    // which takes -1 to 0 and 1 to 1 once divided by w. It uses the viewer's plain projection, not
    // the clipped one.
    const Matrix4x4 projMatrix = bias * cam->projectionMatrix() * cam->worldToCameraMatrix() *
                                 (transform().localToWorld() * unscale);
    for (const auto& mat : rend->sharedMaterials) {
        if (mat) {
            mat->setMatrix("_ProjMatrix", projMatrix);
        }
    }
    if (m_DisablePixelLights) {
        engine::QualitySettings::setPixelLightCount(oldPixelLightCount);
    }
    s_InsideRendering = false;
}

// Drops the target and cameras; the next draw creates them again.
void PlanarRealtimeReflection::onDisable() {
    mirror::releaseReflectionObjects(m_ReflectionTexture, m_ReflectionCameras);
}

// The target is shared by all viewing cameras, while each viewer gets its own reflection camera.
// The output pointer is always set, either to the kept camera or to a new one.
void PlanarRealtimeReflection::CreateSurfaceObjects(Camera& currentCamera,
                                                    Camera*& reflectionCamera) {
    mirror::ensureReflectionTarget(m_ReflectionTexture, m_OldReflectionTextureSize,
                                   m_TextureResolution,
                                   "__SurfaceReflection" + std::to_string(instanceId()));
    reflectionCamera =
        mirror::reflectionCameraFor(m_ReflectionCameras, currentCamera,
                                    "Surface Refl Camera id" + std::to_string(instanceId()) +
                                        " for " + std::to_string(currentCamera.instanceId()),
                                    transform());
}

void PlanarRealtimeReflection::UpdateCameraModes(Camera* src, Camera* dest) {
    mirror::copyCameraModes(src, dest);
}

void PlanarRealtimeReflection::CalculateReflectionMatrix(Matrix4x4& reflectionMat,
                                                         const Vector4& plane) {
    mirror::reflectionMatrix(reflectionMat, plane);
}

// Valid only after onWillRenderObject has worked out m_finalClipPlaneOffset for the current draw.
Vector4 PlanarRealtimeReflection::CameraSpacePlane(const Camera& cam, const Vector3& pos,
                                                   const Vector3& normal, float sideSign) const {
    return mirror::cameraSpacePlane(cam, pos, normal, sideSign, m_finalClipPlaneOffset);
}

void PlanarRealtimeReflection::CalculateObliqueMatrix(Matrix4x4& projection,
                                                      const Vector4& clipPlane) {
    mirror::obliqueMatrix(projection, clipPlane);
}

float PlanarRealtimeReflection::sgn(float a) {
    return mirror::sgn(a);
}

}  // namespace rendering

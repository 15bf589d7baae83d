/*
 * Holds the settings of a reflecting surface beside the state derived from them. The settings are
 * read afresh each time a camera is about to draw the surface, so changes show at the next draw,
 * while the target and cameras are kept until the component is disabled.
 */
#pragma once

#include <map>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class RenderTexture;
}  // namespace engine

namespace rendering {

// A reflecting surface whose plane may come from its mesh; its materials get the reflection as
// "_ReflectionTex" and the viewing camera's projective mapping of the surface as "_ProjMatrix".
class PlanarRealtimeReflection : public engine::Script {
    ENGINE_COMPONENT(PlanarRealtimeReflection)
public:
    ~PlanarRealtimeReflection() override;

    bool m_DisablePixelLights = true;
    int m_TextureResolution = 1024;
    // Distance along the normal, in world units, from the object's origin to the mirror plane,
    // before any mesh distance.
    float m_clipPlaneOffset = 0.07f;
    // The offset in use, overwritten on each draw that passes the first checks; setting it by hand
    // has no lasting effect.
    float m_finalClipPlaneOffset = 0.07f;
    bool m_NormalsFromMesh = false;
    // Adds the first vertex's distance to the offset and takes precedence over the inverted flag,
    // which subtracts it.
    bool m_BaseClipOffsetFromMesh = false;
    bool m_BaseClipOffsetFromMeshInverted = false;
    engine::Vector3 m_calculatedNormal{0.0f};
    int m_ReflectLayers = -1;

    std::map<int, engine::Ref<engine::Camera>> m_ReflectionCameras;
    std::shared_ptr<engine::RenderTexture> m_ReflectionTexture;
    // Resolution the target was made with; a difference from m_TextureResolution causes a new one.
    int m_OldReflectionTextureSize = 0;
    // Shared by all surfaces of this class; MirrorReflection has its own flag.
    static inline bool s_InsideRendering = false;

    void onWillRenderObject() override;
    void onDisable() override;
    void reflect(engine::Reflector& r) override;

    void CreateSurfaceObjects(engine::Camera& currentCamera, engine::Camera*& reflectionCamera);
    void UpdateCameraModes(engine::Camera* src, engine::Camera* dest);
    static void CalculateReflectionMatrix(engine::Matrix4x4& reflectionMat,
                                          const engine::Vector4& plane);
    engine::Vector4 CameraSpacePlane(const engine::Camera& cam, const engine::Vector3& pos,
                                     const engine::Vector3& normal, float sideSign) const;
    static void CalculateObliqueMatrix(engine::Matrix4x4& projection,
                                       const engine::Vector4& clipPlane);
    static float sgn(float a);
};

}  // namespace rendering

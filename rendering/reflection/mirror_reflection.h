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

// A flat reflecting surface: before a camera draws it, renders the scene mirrored in its plane
// into a square target that the surface's materials sample as "_ReflectionTex".
class MirrorReflection : public engine::Script {
    ENGINE_COMPONENT(MirrorReflection)
public:
    ~MirrorReflection() override;

    bool flipYAxis = false;
    bool m_DisablePixelLights = true;
    int m_TextureSize = 256;
    float m_ClipPlaneOffset = 0.07f;
    int m_ReflectLayers = -1;

    // Viewing camera's instance id → its reflection camera.
    std::map<int, engine::Ref<engine::Camera>> m_ReflectionCameras;
    std::shared_ptr<engine::RenderTexture> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
    // True while any mirror renders its reflection: mirrors seen by it keep their last image.
    static inline bool s_InsideRendering = false;

    void onWillRenderObject() override;
    void onDisable() override;
    void reflect(engine::Reflector& r) override;

    void CreateMirrorObjects(engine::Camera& currentCamera, engine::Camera*& reflectionCamera);
    void UpdateCameraModes(engine::Camera* src, engine::Camera* dest);
    static void CalculateReflectionMatrix(engine::Matrix4x4& reflectionMat,
                                          const engine::Vector4& plane);
    engine::Vector4 CameraSpacePlane(const engine::Camera& cam, const engine::Vector3& pos,
                                     const engine::Vector3& normal, float sideSign) const;
    static float sgn(float a);
};

}  // namespace rendering

#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
class RenderTexture;
class Shader;
}  // namespace engine

namespace rendering {

// On a light camera: renders the scene's depth as seen from the light into a half-screen target
// and refits the camera around the main camera's view frustum every frame.
class CreateDepthMap : public engine::Script {
    ENGINE_COMPONENT(CreateDepthMap)
public:
    std::shared_ptr<engine::Shader> depthMapShader;
    // How far along the main camera's view shadows reach; 0 covers its whole frustum.
    float shadowDistance = 0.0f;
    engine::Ref<engine::Camera> _mainCamera;
    engine::Ref<engine::Camera> _lightCamera;

    void start() override;
    void lateUpdate() override;
    void reflect(engine::Reflector& r) override;

    // The depth target's size for a screen: half of each side, truncated.
    static int depthTargetSide(int screenSide);
};

}  // namespace rendering

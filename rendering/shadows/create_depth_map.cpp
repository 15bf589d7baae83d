/*
 * Turns the camera on its own object into a light camera that draws the scene with a depth shader
 * into a half-size target. start() sets up that camera and looks up the main one; lateUpdate()
 * then refits the light camera through ShadowUtils for as long as both exist.
 */
#include "rendering/shadows/create_depth_map.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "rendering/shadows/shadow_utils.h"

namespace rendering {

void CreateDepthMap::reflect(engine::Reflector& r) {
    r.field("depthMapShader", depthMapShader).field("shadowDistance", shadowDistance);
}

// Truncates toward zero: 1080 gives 540 and 1081 also gives 540.
int CreateDepthMap::depthTargetSide(int screenSide) {
    return static_cast<int>(static_cast<float>(screenSide) * 0.5f);
}

void CreateDepthMap::start() {
    auto* light = getComponent<engine::Camera>();
    _lightCamera = light;
    if (light != nullptr) {
        light->depthTextureMode = engine::DepthTextureMode::None;
        light->clearFlags = engine::CameraClearFlags::SolidColor;
        // Texels that no surface covers keep this white.
        light->backgroundColor = {1, 1, 1, 1};
        light->setReplacementShader(depthMapShader, "RenderType");
        // A depth buffer of its own lets the nearest surface win each texel.
        light->targetTexture = std::make_shared<engine::RenderTexture>(
            depthTargetSide(engine::Screen::width()), depthTargetSide(engine::Screen::height()), 16,
            engine::TextureFormat::ARGB32);
    }
    for (engine::Camera* c : engine::Camera::allCameras()) {
        // The first camera with the tag wins; without one, _mainCamera stays empty and lateUpdate
        // does nothing.
        if (c->gameObject().compareTag("MainCamera")) {
            _mainCamera = c;
            break;
        }
    }
}

void CreateDepthMap::lateUpdate() {
    if (_mainCamera && _lightCamera) {
        Assets::Script::Utils::ShadowUtils::SetLightCamera(*_mainCamera, *_lightCamera,
                                                           shadowDistance);
    }
}

}  // namespace rendering

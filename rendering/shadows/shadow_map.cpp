/*
 * Passes a light camera's depth map, matrices and clip planes to the material of the object it
 * sits on. start() finds the material and the first camera tagged "LightCamera";
 * onWillRenderObject() sends the current values before each draw, so changes to the light camera
 * carry over.
 */
#include "rendering/shadows/shadow_map.h"

#include "engine/core/game_object.h"
#include "engine/render/assets/material.h"
#include "engine/render/device/render_device.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/renderer.h"

namespace rendering {

void ShadowMap::start() {
    if (auto* rend = getComponent<engine::MeshRenderer>()) {
        _mat = rend->material();
    }
    for (engine::Camera* c : engine::Camera::allCameras()) {
        if (c->gameObject().compareTag("LightCamera")) {
            _lightCamera = c;
            break;
        }
    }
}

void ShadowMap::onWillRenderObject() {
    if (!_mat || !_lightCamera) {
        return;
    }
    engine::Camera& light = *_lightCamera;
    engine::Matrix4x4 projection = light.projectionMatrix();
    if (const engine::RenderDevice* device = engine::RenderDevice::current()) {
        projection = device->deviceProjection(projection, true);
    }
    // Applied right to left: world space to light camera space, then to clip space.
    _mat->setMatrix("_ViewProjectionMat", projection * light.worldToCameraMatrix());
    _mat->setTexture("_DepthMap", light.targetTexture);
    _mat->setFloat("_NearClip", light.nearClipPlane);
    _mat->setFloat("_FarClip", light.farClipPlane);
}

}  // namespace rendering

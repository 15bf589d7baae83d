/*
 * Projects the shadow of a group of objects through a Projector. start() adds an orthographic
 * camera that sees only the "ShadowCaster" layer, gives it a texture shared with the projector's
 * material, and collects the casters. lateUpdate() fits the camera around the casters' joint
 * bounds and copies its shape to the projector, so that the texture is projected over the same
 * volume it was drawn from.
 */
#include "rendering/shadows/shadow_projector.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/core/transform.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/projector.h"
#include "engine/render/scene/renderer.h"
#include "rendering/shadows/shadow_utils.h"

namespace rendering {

void ShadowProjector::reflect(engine::Reflector& r) {
    r.field("boundsOffset", boundsOffset).field("shadowReplaceShader", shadowReplaceShader);
}

void ShadowProjector::start() {
    _projector = getComponent<engine::Projector>();
    const int casterLayer = engine::LayerMask::nameToLayer("ShadowCaster");
    const auto casterMask = static_cast<int>(engine::LayerMask::maskOf(casterLayer));

    auto* cam = gameObject().addComponent<engine::Camera>();
    _lightCamera = cam;
    cam->orthographic = true;
    cam->cullingMask = casterMask;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    // Transparent black, so texels without a caster hold zero in every channel.
    cam->backgroundColor = {0, 0, 0, 0};
    _shadowTex = std::make_shared<engine::RenderTexture>(
        engine::Screen::width(), engine::Screen::height(), 0, engine::TextureFormat::ARGB32);
    _shadowTex->filterMode = engine::FilterMode::Bilinear;
    cam->targetTexture = _shadowTex;
    cam->setReplacementShader(shadowReplaceShader, "RenderType");
    if (_projector) {
        if (_projector->material) {
            _projector->material->setTexture("_ShadowTex", _shadowTex);
        }
        // Keeps the projector from drawing the shadow onto the casters themselves; the layers
        // already ignored stay ignored.
        _projector->ignoreLayers |= casterMask;
    }

    if (engine::GameObject* group = engine::GameObject::find("Plane")) {
        const engine::Transform& t = group->transform();
        // Looks at direct children only, not at deeper levels.
        for (size_t i = 0; i < t.childCount(); ++i) {
            engine::GameObject& child = t.child(i)->gameObject();
            if (child.layer() == casterLayer) {
                // A child without a renderer leaves an empty entry, which casterBounds() skips.
                _shadowCasterList.emplace_back(child.getComponent<engine::Renderer>());
            }
        }
    }
    _boundsCollider =
        engine::GameObject::create("Test use to show bounds")->addComponent<engine::BoxCollider>();
}

engine::Bounds ShadowProjector::casterBounds() const {
    // Grown from the first caster, not from the world origin, so a group far from the origin
    // gets a box of its own size.
    engine::Bounds box;
    bool first = true;
    for (const auto& caster : _shadowCasterList) {
        if (!caster) {
            continue;
        }
        if (first) {
            box = caster->bounds();
            first = false;
        } else {
            box.encapsulate(caster->bounds());
        }
    }
    // Extents are half sizes: a boundsOffset of 1 makes the box 2 units longer along each axis.
    box.extents += engine::Vector3(boundsOffset);
    return box;
}

void ShadowProjector::lateUpdate() {
    if (!_lightCamera) {
        return;
    }
    // Has to come before the copying below, or the projector would use the previous frame's fit.
    Assets::Script::Utils::ShadowUtils::SetLightCamera(casterBounds(), *_lightCamera);
    if (_projector) {
        _projector->aspectRatio = _lightCamera->aspect();
        _projector->orthographicSize = _lightCamera->orthographicSize;
        _projector->nearClipPlane = _lightCamera->nearClipPlane;
        _projector->farClipPlane = _lightCamera->farClipPlane;
    }
}

}  // namespace rendering

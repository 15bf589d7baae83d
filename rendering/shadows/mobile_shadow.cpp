/*
 * Draws a group's silhouettes along a light direction into a small texture and lays a quad on the
 * ground to show it. awake() creates the texture and command buffer and collects the casters.
 * While enabled, the pre-render hook places this object and then the quad, which is computed from
 * this object's transform; the post-render hook records the draw commands again from that same
 * transform. The square of half-width size seen from this object sets both the projection and the
 * quad's corners, so the two must change together.
 */
#include "rendering/shadows/mobile_shadow.h"

#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/command_buffer.h"
#include "engine/render/scene/renderer.h"

namespace rendering {

using engine::Matrix4x4;
using engine::Vector3;

void MobileShadow::reflect(engine::Reflector& r) {
    r.field("root", root)
        .field("plane", plane)
        .field("direction", direction)
        .field("drawingMaterial", drawingMaterial)
        .field("layers", layers)
        .field("offset", offset)
        .field("size", size);
}

void MobileShadow::awake() {
    texture = std::make_shared<engine::RenderTexture>(kTextureSize, kTextureSize, 0);
    command = std::make_shared<engine::CommandBuffer>("MobileShadow");
    camera = engine::Camera::main();

    std::vector<engine::Renderer*> found;
    if (root) {
        found = root->gameObject().getComponentsInChildren<engine::Renderer>(true);
    }
    const auto mask = static_cast<unsigned>(layers);
    // Runs backwards, so erasing an entry does not shift those still to be checked.
    for (size_t i = found.size(); i-- > 0;) {
        const int layer = found[i]->gameObject().layer();
        // Adding the layer's bit changes the mask only when the bit was missing. With layers = 0
        // every renderer is dropped.
        if ((mask | (1u << layer)) != mask) {
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    casters.assign(found.begin(), found.end());

    if (plane) {
        plane->material()->setMainTexture(texture);
    }
}

void MobileShadow::onEnable() {
    // Keeps a repeated enable from subscribing twice.
    if (!preRender_) {
        preRender_ = engine::Camera::onPreRender.subscribe(
            [this](engine::Camera& cam) { OnCamPreRender(cam); });
        postRender_ = engine::Camera::onPostRender.subscribe(
            [this](engine::Camera& cam) { OnCamPostRender(cam); });
    }
    if (camera) {
        camera->addCommandBuffer(engine::CameraEvent::AfterEverything, command);
    }
}

void MobileShadow::onDisable() {
    preRender_.reset();
    postRender_.reset();
    if (camera) {
        camera->removeCommandBuffer(engine::CameraEvent::AfterEverything, command);
    }
}

void MobileShadow::OnCamPreRender(engine::Camera&) {
    SetupTransform();
    SetupPlaneTransform();
}

void MobileShadow::OnCamPostRender(engine::Camera&) {
    SetupCommand();
}

void MobileShadow::SetupTransform() {
    if (!root || !direction) {
        return;
    }
    const Vector3 euler = direction->eulerAngles();
    transform().setEulerAngles({euler.x, euler.y, 0.0f});
    // Steps back from the root against the light, so the view looks along the light toward it.
    transform().setPosition(root->position() - direction->forward() * offset);
}

void MobileShadow::SetupPlaneTransform() {
    if (!plane || !direction) {
        return;
    }
    const engine::Transform& t = transform();
    const Vector3 p = t.position();
    const Vector3 u = t.up();
    const Vector3 r = t.right();
    const Vector3 f = t.forward();
    // A light that does not point down never meets the ground: leave the quad where it was.
    if (f.y > -1e-4f) {
        return;
    }
    const float s = size;
    // Top right, top left and bottom right corners. c1 and c2 are diagonal, so their midpoint is
    // the quad's centre, and c0 gives the lengths of both sides.
    const Vector3 c0 = GetZeroPlaneProjectedVector(p + u * s + r * s, f);
    const Vector3 c1 = GetZeroPlaneProjectedVector(p + u * s - r * s, f);
    const Vector3 c2 = GetZeroPlaneProjectedVector(p - u * s + r * s, f);
    const float w = glm::length(c0 - c1);
    const float h = glm::length(c0 - c2);
    engine::Transform& quad = plane->transform();
    quad.setLocalScale({w, h, 1.0f});
    quad.setPosition((c1 + c2) * 0.5f);
    quad.setEulerAngles({90.0f, direction->eulerAngles().y, 0.0f});
}

// Follows dir from start to y = 0: from height 10 with dir.y = -0.5, t is 20. dir.y must not be 0.
// The result sits at 0.01, just above the ground.
Vector3 MobileShadow::GetZeroPlaneProjectedVector(const Vector3& start, const Vector3& dir) {
    const float t = std::abs(start.y / dir.y);
    return {start.x + dir.x * t, 0.01f, start.z + dir.z * t};
}

void MobileShadow::SetupCommand() {
    const float s = size;
    Matrix4x4 projection(0.0f);
    // An orthographic projection: with size 5 the scale is 0.2, so 5 units off the axis land on
    // the edge.
    projection[0][0] = 1.0f / s;
    projection[1][1] = 1.0f / s;
    projection[2][2] = -0.02f;
    projection[3][2] = -1.0f;
    projection[3][3] = 1.0f;
    Matrix4x4 view =
        glm::inverse(engine::trs(transform().position(), transform().rotation(), Vector3(1.0f)));
    // Negates the view depth, so a point d units ahead gets -d. The projection then yields 0.02 *
    // d - 1: -1 at 0 units and 1 at 100.
    for (int col = 0; col < 4; ++col) {
        view[col][2] = -view[col][2];
    }
    // The buffer is reused; without this, each recording would add to the last.
    command->clear();
    command->setRenderTarget(texture);
    command->setViewProjectionMatrices(view, projection);
    command->clearRenderTarget(false, true, {0, 0, 0, 0});
    for (const auto& caster : casters) {
        if (caster && caster->gameObject().activeInHierarchy()) {
            command->drawRenderer(caster.get(), drawingMaterial);
        }
    }
}

}  // namespace rendering

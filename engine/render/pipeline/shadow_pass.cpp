/*
 * Renders the sun's shadow map for one camera and hands the resulting matrix and bias to the
 * light. The camera's view volume, cut at the shadow distance, is enclosed in a sphere whose
 * radius sizes an orthographic view along the light. Casters are gathered before anything is
 * drawn, since the nearest of them decides the near plane of the projection. The map stays bound
 * as the device's target on return, so the caller has to set its own target and viewport before
 * drawing on.
 */
#include "engine/render/pipeline/shadow_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/draw_submitter.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/frustum.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/render_settings.h"

namespace engine {
namespace {

// How far behind the fitted slice casters may stand and still throw shadows into it.
constexpr float kMaxCasterReach = 500.0f;
constexpr int kTransparentQueue = 2500;

}  // namespace

bool ShadowPass::render(Camera& camera, RenderDevice& device, DrawSubmitter& submitter) {
    Light* sun = RenderSettings::sunLight();
    if (sun == nullptr || sun->shadows == LightShadows::None || !QualitySettings::shadows()) {
        return false;
    }
    const float distance = std::min(QualitySettings::shadowDistance(), camera.farClipPlane);
    // With the limit at or before the near plane there is no slice to fit, and the light's
    // previous result is left as it was.
    if (distance <= camera.nearClipPlane) {
        return false;
    }

    // The camera's view volume cut at the shadow distance, as eight world corners.
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 inv = glm::inverse(camera.projectionMatrix() * view);
    // Takes a clip-space corner back to the world; the division by w is what makes this hold for
    // perspective projections.
    auto unproject = [&inv](float x, float y, float z) {
        const Vector4 p = inv * Vector4(x, y, z, 1.0f);
        return Vector3(p) / p.w;
    };
    // The camera looks along -z, so the negated z is the distance ahead of it.
    auto depthOf = [&view](const Vector3& p) { return -(view * Vector4(p, 1.0f)).z; };
    Vector3 corners[8];
    int n = 0;
    for (float y : {-1.0f, 1.0f}) {
        for (float x : {-1.0f, 1.0f}) {
            const Vector3 a = unproject(x, y, -1.0f);
            const Vector3 b = unproject(x, y, 1.0f);
            const float da = depthOf(a);
            const float db = depthOf(b);
            // Depth grows evenly along an edge, so t is the fraction of it to keep: near 1, far
            // 101 and distance 51 give 50 / 100 = 0.5. The test on db avoids a division by zero.
            const float t = db > da ? std::clamp((distance - da) / (db - da), 0.0f, 1.0f) : 1.0f;
            corners[n++] = a;
            corners[n++] = a + (b - a) * t;
        }
    }
    Vector3 center{0.0f};
    for (const Vector3& c : corners) {
        center += c * 0.125f;
    }
    float radius = 0.0f;
    for (const Vector3& c : corners) {
        radius = std::max(radius, glm::length(c - center));
    }
    // Whole units keep the map's scale fixed while the camera turns.
    radius = std::max(1.0f, std::ceil(radius));

    // The setting may ask for more than the device holds: the map is then made smaller.
    const auto& map = sun->shadowMapAt(QualitySettings::shadowResolution());
    const GpuHandle mapHandle = map->gpuHandle();
    // Taken from the map and not from the setting, as texel size and viewport must match the image
    // drawn into.
    const int resolution = std::max(1, map->width());
    const Vector3 dir = glm::normalize(sun->direction());
    // Oriented like a camera (z flipped, looking along -z) so meshes keep their front faces.
    const Vector3 worldUp = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // The cross product shrinks to nothing when both vectors are parallel, hence the other worldUp
    // for a nearly vertical sun.
    const Vector3 right = glm::normalize(glm::cross(worldUp, dir));
    const Vector3 up = glm::cross(dir, right);
    Matrix4x4 rotation(1.0f);
    // glm indexes columns first, so the axes become the rows, which turns world directions into
    // light space.
    for (int c = 0; c < 3; ++c) {
        rotation[c][0] = right[c];
        rotation[c][1] = up[c];
        rotation[c][2] = -dir[c];
    }
    Vector3 lc = Vector3(rotation * Vector4(center, 1.0f));
    // World units per texel: radius 32 on a 1024 map gives 64 / 1024 = 0.0625, and an x of 1.30
    // then snaps down to 20 texels, 1.25.
    const float texel = 2.0f * radius / static_cast<float>(resolution);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    // The origin sits one radius from the centre towards the sun, so the sphere covers depths of
    // about 0 to 2 * radius.
    const Matrix4x4 lightView =
        glm::translate(Matrix4x4(1.0f), -Vector3(lc.x, lc.y, lc.z + radius)) * rotation;

    // Casters over the map's square, from the far end of the slice back towards the sun.
    const uint32_t mask = static_cast<uint32_t>(camera.cullingMask);
    std::vector<Renderer*>& casters = casters_;
    casters.clear();
    float nearDepth = 0.0f;
    // The camera's culling mask applies to casters too: a layer it does not draw throws no shadow
    // in its map.
    for (Renderer* r : Renderer::all()) {
        if (r->shadowCastingMode == ShadowCastingMode::Off || !r->isDrawable() ||
            (mask & LayerMask::maskOf(r->gameObject().layer())) == 0) {
            continue;
        }
        const Bounds lb = r->bounds().transformed(lightView);
        const Vector3 lo = lb.min(), hi = lb.max();
        // Depth is -z, so -hi.z is the box's nearest point. Only boxes wholly past the far end are
        // dropped by depth; those towards the sun stay.
        if (hi.x < -radius || lo.x > radius || hi.y < -radius || lo.y > radius ||
            -hi.z > 2.0f * radius) {
            continue;
        }
        // Starts at 0 and only goes down: a caster reaching 120 units before the origin gives
        // -120, one at 800 is held to -500.
        nearDepth = std::min(nearDepth, std::max(-hi.z, -kMaxCasterReach));
        casters.push_back(r);
    }
    // The half unit keeps the nearest caster's surface off the near plane itself.
    const float nearPlane = nearDepth - 0.5f;
    const float farPlane = 2.0f * radius;
    const Matrix4x4 projection = glm::ortho(-radius, radius, -radius, radius, nearPlane, farPlane);

    device.setRenderTarget(mapHandle, 0);
    device.setViewport({0, 0, resolution, resolution});
    device.clear(false, true, Color{1, 1, 1, 1});

    ViewState vs = ViewState::make(lightView, projection, nearPlane, farPlane, resolution,
                                   resolution, true, device);
    LightingState lighting;
    lighting.lightDirection = Vector4(dir, 0.0f);
    const Frustum frustum(projection * lightView);
    PieceRequest request;
    // Position and scale come from the camera, though the frustum is the light's. With a 90 degree
    // vertical view, 1080 pixels and a bias of 1 the scale is 1 * 0.25 * 1080 = 270.
    request.viewPosition = camera.transform().position();
    request.frustum = &frustum;
    request.lodScale = camera.orthographic ? 0.0f
                                           : camera.projectionMatrix()[1][1] * 0.25f *
                                                 static_cast<float>(camera.pixelHeight()) *
                                                 QualitySettings::lodBias();
    request.shadowPass = true;
    std::shared_ptr<Shader> fallback;
    for (Renderer* r : casters) {
        pieces_.clear();
        r->collectPieces(request, pieces_);
        for (const RenderPiece& piece : pieces_) {
            const Material* m = pieceMaterial(*r, piece);
            if (m == nullptr) {
                continue;
            }
            Shader* shader = m->shader().get();
            int pass = shader->findPass("ShadowCaster");
            // From queue 2500 up, a material without a caster pass throws no shadow.
            if (pass < 0 && m->effectiveRenderQueue() < kTransparentQueue) {
                // Opaque shaders without a caster pass still cast, with the plain depth one.
                if (!fallback) {
                    fallback = Shader::find("Hidden/ShadowDepth");
                }
                // If the plain shader is not found either, pass is -1 and the piece is skipped
                // below.
                shader = fallback.get();
                pass = shader != nullptr ? shader->findPass("ShadowCaster") : -1;
            }
            if (pass < 0) {
                continue;
            }
            // A copy, so switching culling off for a two-sided renderer leaves the shader's own
            // state alone.
            RenderState state = shader->passes()[static_cast<size_t>(pass)].state;
            if (r->shadowCastingMode == ShadowCastingMode::TwoSided) {
                state.cull = CullMode::Off;
            }
            ObjectState os;
            os.model = piece.localToWorld;
            submitter.draw(device, vs, lighting, os, *m, *shader, pass, piece.mesh->gpuHandle(),
                           piece.firstIndex, piece.indexCount, true, &state);
        }
    }

    // Clip space to map uv and depth, 0..1.
    const Matrix4x4 bias =
        glm::scale(glm::translate(Matrix4x4(1.0f), Vector3(0.5f)), Vector3(0.5f));
    // Slopes to the light change depth across a texel: allow two texels besides the light's bias.
    const float depthBias = (sun->shadowBias + 2.0f * texel) / (farPlane - nearPlane);
    // The matrices apply right to left: world, light view, clip, then 0..1. Orthographic depth is
    // linear, so dividing by the near-to-far span turns a bias in world units into map depth:
    // (0.05 + 0.125) / 70 = 0.0025.
    sun->setShadowResult(bias * projection * lightView, depthBias, RenderStats::frameIndex());
    map->lastRenderedFrame = RenderStats::frameIndex();
    return true;
}

}  // namespace engine

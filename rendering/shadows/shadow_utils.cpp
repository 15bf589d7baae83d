/*
 * Fits an orthographic light camera around eight corner points, taken from a view frustum or a
 * world box. Both paths first move the light to the centre of the points, then express the corners
 * in light space in the shared _vList, and leave position, aspect, size and clip planes to
 * fitToCorners. The light's rotation must be set beforehand, since it decides how the corners
 * project.
 */
#include "rendering/shadows/shadow_utils.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/scene/camera.h"

namespace Assets::Script::Utils {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

std::vector<Vector4> ShadowUtils::_vList = [] {
    std::vector<Vector4> v;
    v.reserve(8);
    return v;
}();

void ShadowUtils::SetLightCamera(engine::Camera& mainCamera, engine::Camera& lightCamera) {
    SetLightCamera(mainCamera, lightCamera, 0.0f);
}

void ShadowUtils::SetLightCamera(engine::Camera& mainCamera, engine::Camera& lightCamera,
                                 float farDistance) {
    // Half the vertical field of view in radians: 60 degrees gives 0.5236, whose tangent 0.577 is
    // the half height at distance 1.
    const float theta = (mainCamera.fieldOfView / 180.0f * 3.1415927f) * 0.5f;
    const float t = std::tan(theta);
    const float a = mainCamera.aspect();
    const float n = mainCamera.nearClipPlane;
    // A farDistance at or below the near plane, 0 included, falls back to the camera's own far
    // plane.
    const float f = farDistance > n && farDistance < mainCamera.farClipPlane
                        ? farDistance
                        : mainCamera.farClipPlane;
    const Vector4 local[8] = {
        {-a * t * n, t * n, n, 1},  {a * t * n, t * n, n, 1},  {-a * t * n, -t * n, n, 1},
        {a * t * n, -t * n, n, 1},  {-a * t * f, t * f, f, 1}, {a * t * f, t * f, f, 1},
        {-a * t * f, -t * f, f, 1}, {a * t * f, -t * f, f, 1},
    };
    const Matrix4x4& toWorld = mainCamera.transform().localToWorld();
    Vector4 world[8];
    Vector4 nearCentre(0.0f);
    Vector4 farCentre(0.0f);
    for (int i = 0; i < 8; ++i) {
        world[i] = toWorld * local[i];
        (i < 4 ? nearCentre : farCentre) += world[i];
    }
    nearCentre *= 0.25f;
    farCentre *= 0.25f;
    engine::Transform& light = lightCamera.transform();
    // The light must move before worldToLocal is read, because the corners are measured from its
    // new position.
    light.setPosition(Vector3((nearCentre + farCentre) * 0.5f));

    const Matrix4x4 toLight = light.worldToLocal();
    _vList.clear();
    for (const Vector4& w : world) {
        _vList.push_back(toLight * w);
    }
    fitToCorners(lightCamera);
}

void ShadowUtils::SetLightCamera(const engine::Bounds& bounds, engine::Camera& lightCamera) {
    engine::Transform& light = lightCamera.transform();
    light.setPosition(bounds.center);
    const Vector3 lo = bounds.min();
    const Vector3 hi = bounds.max();
    const Vector4 corners[8] = {
        {hi.x, hi.y, hi.z, 1}, {hi.x, lo.y, hi.z, 1}, {hi.x, hi.y, lo.z, 1}, {lo.x, hi.y, hi.z, 1},
        {lo.x, lo.y, lo.z, 1}, {lo.x, hi.y, lo.z, 1}, {lo.x, lo.y, hi.z, 1}, {hi.x, lo.y, lo.z, 1},
    };
    const Matrix4x4 toLight = light.worldToLocal();
    _vList.clear();
    for (const Vector4& c : corners) {
        _vList.push_back(toLight * c);
    }
    fitToCorners(lightCamera);
}

void ShadowUtils::fitToCorners(engine::Camera& lightCamera) {
    float maxX = -3.4028235e38f;
    float maxY = -3.4028235e38f;
    float maxZ = -3.4028235e38f;
    float minZ = 3.4028235e38f;
    for (const Vector4& v : _vList) {
        // The view is symmetric about the light's axis, so the largest absolute offset sets the
        // half width and half height.
        maxX = std::max(maxX, std::abs(v.x));
        maxY = std::max(maxY, std::abs(v.y));
        maxZ = std::max(maxZ, v.z);
        minZ = std::min(minZ, v.z);
    }
    engine::Transform& light = lightCamera.transform();
    // Corners behind the light would be cut by a near plane at 0. With z from -10 to 10 the light
    // backs off by 10 and the far plane becomes 20; x and y don't change, as the move is along the
    // view axis.
    if (minZ < 0.0f) {
        light.setPosition(light.position() - glm::normalize(light.forward()) * std::abs(minZ));
        maxZ -= minZ;
    }
    // A view flat in y (a box with no height, seen edge-on) would divide by zero: give it the
    // height of its width instead (and the other way round), and a tiny one when it is a point.
    if (maxY <= 0.0f) {
        maxY = maxX > 0.0f ? maxX : 1e-3f;
    }
    if (maxX <= 0.0f) {
        maxX = maxY;
    }
    lightCamera.orthographic = true;
    lightCamera.setAspect(maxX / maxY);
    lightCamera.orthographicSize = maxY;
    lightCamera.nearClipPlane = 0.0f;
    lightCamera.farClipPlane = std::abs(maxZ);
}

}  // namespace Assets::Script::Utils

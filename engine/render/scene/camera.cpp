/*
 * Works out what a camera sees, where it draws and how points convert between world, viewport and
 * pixels. Results are computed on demand from the public fields, the transform and the target's
 * current size, so nothing needs refreshing after a change. An explicitly set aspect, view or
 * projection matrix wins until it is reset, and the point conversions pick it up because they
 * build on the same methods. Drawing is handed to the active SceneDrawer; the replacement shader
 * and command buffers are only stored here.
 */
#include "engine/render/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/assets/render_fields.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/command_buffer.h"
#include "engine/render/scene/scene_drawer.h"

namespace engine {
namespace {

// Zero stays zero, so a plane that does not lean along an axis selects the middle of that axis in
// calculateObliqueMatrix.
float sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// One shared empty list lets commandBuffers return a reference even for an event that has no
// entry.
const std::vector<std::shared_ptr<CommandBuffer>>& noBuffers() {
    static const std::vector<std::shared_ptr<CommandBuffer>> none;
    return none;
}

}  // namespace

// A camera destroyed while it is the current one empties the slot, so current() does not return it
// afterwards.
Camera::~Camera() {
    if (currentSlot() == this) {
        currentSlot() = nullptr;
    }
}

ListedRange<Camera> Camera::allCameras() {
    return ListedRange<Camera>(World::current().listed(ListedKind::Camera));
}

// With several tagged cameras the one enabled first wins; the result is null when there is none.
Camera* Camera::main() {
    for (Camera* c : allCameras()) {
        if (c->gameObject().compareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}

int Camera::targetWidth() const {
    return targetTexture ? targetTexture->width() : Screen::width();
}

int Camera::targetHeight() const {
    if (targetTexture) {
        // Cube faces are square, so the width serves as the height.
        return targetTexture->isCube() ? targetTexture->width() : targetTexture->height();
    }
    return Screen::height();
}

// Uses only the part of the rectangle that lies on the target. With x = 0.5 and width = 1 on a
// 1920x1080 screen at full height, 960 / 1080 gives about 0.89. An empty area yields 1, which
// keeps the projection finite.
float Camera::aspect() const {
    if (aspect_) {
        return *aspect_;
    }
    // The part of the rectangle on the target.
    const float visibleW =
        std::clamp(rect.x + rect.width, 0.0f, 1.0f) - std::clamp(rect.x, 0.0f, 1.0f);
    const float visibleH =
        std::clamp(rect.y + rect.height, 0.0f, 1.0f) - std::clamp(rect.y, 0.0f, 1.0f);
    const float w = static_cast<float>(targetWidth()) * visibleW;
    const float h = static_cast<float>(targetHeight()) * visibleH;
    return h > 0.0f && w > 0.0f ? w / h : 1.0f;
}

IntRect Camera::pixelRect() const {
    const float tw = static_cast<float>(targetWidth());
    const float th = static_cast<float>(targetHeight());
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f);
    const float y0 = std::clamp(rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f);
    const float y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    IntRect r;
    r.x = static_cast<int>(std::lround(x0 * tw));
    r.y = static_cast<int>(std::lround(y0 * th));
    // Rounds both edges and subtracts, rather than rounding the width, so neighbouring viewports
    // meet exactly. Two halves of a 5-pixel target become 0..3 and 3..5, widths 3 and 2; rounding
    // 2.5 twice would give 6 pixels.
    r.width = std::max(0, static_cast<int>(std::lround(x1 * tw)) - r.x);
    r.height = std::max(0, static_cast<int>(std::lround(y1 * th)) - r.y);
    return r;
}

// Stores fractions of the target's present size, so 480 pixels of 1920 become 0.25 and scale with
// a later resize. The minimum of 1 avoids dividing by zero.
void Camera::setPixelRect(const IntRect& pixels) {
    const float tw = static_cast<float>(std::max(1, targetWidth()));
    const float th = static_cast<float>(std::max(1, targetHeight()));
    rect = {static_cast<float>(pixels.x) / tw, static_cast<float>(pixels.y) / th,
            static_cast<float>(pixels.width) / tw, static_cast<float>(pixels.height) / th};
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (worldToCamera_) {
        return *worldToCamera_;
    }
    // The pose without scale, so a scaled rig does not distort the view.
    Matrix4x4 m = glm::inverse(trs(transform().position(), transform().rotation(), Vector3(1.0f)));
    // glm indexes by column first, so this negates the z row. A point 5 units ahead on the
    // object's +z gets z = -5, as the GL projections expect.
    for (int c = 0; c < 4; ++c) {
        m[c][2] = -m[c][2];
    }
    return m;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    return glm::inverse(worldToCameraMatrix());
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projection_) {
        return *projection_;
    }
    const float a = aspect();
    if (orthographic) {
        // Half the height; the aspect widens it, so size 5 at aspect 2 shows 20 by 10 units.
        const float h = orthographicSize;
        return glm::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * kDegToRad, a, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::calculateObliqueMatrix(const Vector4& clipPlane) const {
    Matrix4x4 p = projectionMatrix();
    // The far corner of the view volume on the plane's side scales the plane so the far plane
    // still bounds the volume (rows 2 and 3 then give z = -w on the clip plane).
    const Vector4 q = glm::inverse(p) * Vector4(sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f);
    const float d = glm::dot(clipPlane, q);
    // A plane that passes through the corner cannot be scaled, so the ordinary projection is
    // returned.
    if (std::abs(d) < 1e-12f) {
        return p;
    }
    const Vector4 c = clipPlane * (2.0f / d);
    // Replaces row 2 with the scaled plane minus row 3. On the plane the product is 0, so z = -w;
    // at q it is 2 while clip w is 1, so z = 2 - 1 = 1, the far limit. Row 3 must stay untouched.
    for (int col = 0; col < 4; ++col) {
        p[col][2] = c[col] - p[col][3];
    }
    return p;
}

void Camera::render() {
    if (SceneDrawer* system = SceneDrawer::active()) {
        system->renderCamera(*this);
        return;
    }
    struct Warned {
        bool value = false;
    };
    // The flag lives in the current context, so the warning appears once per context instead of on
    // each call.
    if (bool& warned = Context::current().state<Warned>().value; !warned) {
        warned = true;
        Log::engineWarning("Camera.render on \"" + gameObject().name() +
                           "\" without a render system; nothing drawn");
    }
}

void Camera::setReplacementShader(std::shared_ptr<Shader> shader, std::string tag) {
    replacement_ = std::move(shader);
    replacementTag_ = std::move(tag);
}

void Camera::resetReplacementShader() {
    replacement_.reset();
    replacementTag_.clear();
}

// Null is ignored. Adding the same buffer twice lists it twice.
void Camera::addCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer) {
    if (buffer) {
        buffers_[event].push_back(std::move(buffer));
    }
}

void Camera::removeCommandBuffer(CameraEvent event, const std::shared_ptr<CommandBuffer>& buffer) {
    if (auto it = buffers_.find(event); it != buffers_.end()) {
        // Removes every entry for this buffer under the event, including repeated additions.
        std::erase(it->second, buffer);
    }
}

void Camera::removeCommandBuffers(CameraEvent event) {
    buffers_.erase(event);
}

void Camera::removeAllCommandBuffers() {
    buffers_.clear();
}

// Returns the live list, so adding or removing buffers for the event while iterating over it
// invalidates the iteration.
const std::vector<std::shared_ptr<CommandBuffer>>& Camera::commandBuffers(CameraEvent event) const {
    if (auto it = buffers_.find(event); it != buffers_.end()) {
        return it->second;
    }
    return noBuffers();
}

int Camera::commandBufferCount() const {
    size_t n = 0;
    for (const auto& [event, list] : buffers_) {
        n += list.size();
    }
    return static_cast<int>(n);
}

Vector3 Camera::worldToViewportPoint(const Vector3& world) const {
    const Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    const Vector4 clip = projectionMatrix() * view;
    // Keeps the division finite for a point in the camera's own plane. Behind a perspective camera
    // w is negative and x and y come out mirrored, so callers must check that the returned z is
    // positive.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::worldToScreenPoint(const Vector3& world) const {
    const Vector3 v = worldToViewportPoint(world);
    const IntRect r = pixelRect();
    return {static_cast<float>(r.x) + v.x * static_cast<float>(r.width),
            static_cast<float>(r.y) + v.y * static_cast<float>(r.height), v.z};
}

// Undoes worldToScreenPoint's offset and scale: with the viewport at x = 960 and 960 wide, pixel
// 1440 gives 0.5. Points outside the viewport fall outside 0..1.
Vector3 Camera::screenToViewportPoint(const Vector3& screen) const {
    const IntRect r = pixelRect();
    const float w = static_cast<float>(std::max(1, r.width));
    const float h = static_cast<float>(std::max(1, r.height));
    return {(screen.x - static_cast<float>(r.x)) / w, (screen.y - static_cast<float>(r.y)) / h,
            screen.z};
}

Vector3 Camera::viewportToWorldPoint(const Vector3& viewport) const {
    const Ray ray = viewportPointToRay(viewport);
    // Scale the ray so the point lies `z` in front of the camera along its view axis.
    const Matrix4x4 toWorld = cameraToWorldMatrix();
    const Vector3 forward = -glm::normalize(Vector3(toWorld[2]));
    const Vector3 eye = Vector3(toWorld[3]);
    const float along = glm::dot(ray.direction, forward);
    if (orthographic || std::abs(along) < 1e-6f) {
        // Orthographic rays are parallel and start on the near plane, so only the remaining depth
        // is added: z = 10 with near 0.3 moves 9.7 forward.
        return ray.origin + forward * (viewport.z - glm::dot(ray.origin - eye, forward));
    }
    // z is measured along the view axis, not the ray, so an `along` of 0.8 turns z = 10 into 12.5
    // units of travel.
    return eye + ray.direction * (viewport.z / along);
}

Ray Camera::viewportPointToRay(const Vector3& viewport) const {
    const Matrix4x4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
    const float x = viewport.x * 2.0f - 1.0f;
    const float y = viewport.y * 2.0f - 1.0f;
    // Unprojects the same viewport point at clip depths -1 and 1; dividing by w turns each result
    // into a world position, and the two give the ray.
    Vector4 n = inv * Vector4(x, y, -1.0f, 1.0f);
    Vector4 f = inv * Vector4(x, y, 1.0f, 1.0f);
    const Vector3 nearPoint = Vector3(n) / n.w;
    const Vector3 farPoint = Vector3(f) / f.w;
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::screenPointToRay(const Vector3& screen) const {
    return viewportPointToRay(screenToViewportPoint(screen));
}

// Covers the plain view settings; explicit aspect and matrices, the replacement shader and command
// buffers are not listed.
void Camera::reflect(Reflector& r) {
    r.field("clearFlags", clearFlags)
        .field("backgroundColor", backgroundColor)
        .field("nearClipPlane", nearClipPlane)
        .field("farClipPlane", farClipPlane)
        .field("orthographic", orthographic)
        .field("orthographicSize", orthographicSize)
        .field("fieldOfView", fieldOfView)
        .field("rect", rect)
        .field("depth", depth)
        .field("cullingMask", cullingMask)
        .field("depthTextureMode", depthTextureMode);
}

}  // namespace engine

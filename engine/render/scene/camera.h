#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/context_event.h"
#include "engine/core/event.h"
#include "engine/core/listed_range.h"
#include "engine/render/assets/render_types.h"

namespace engine {

class CommandBuffer;
class RenderTexture;
class Shader;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
enum class DepthTextureMode { None, Depth };
// Points in a camera's draw where its command lists run.
enum class CameraEvent { BeforeForwardOpaque, AfterForwardOpaque, AfterSkybox, AfterEverything };

struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};
    Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

// A view into the scene: what it sees (matrices, culling mask), where it draws (target, viewport)
// and when (depth order among enabled cameras). Camera space looks along −z; clip space is GL's.
class Camera : public Script {
    ENGINE_COMPONENT(Camera)
public:
    ~Camera() override;

    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    // Half the view's height in world units when orthographic.
    float orthographicSize = 5.0f;
    // Vertical, degrees.
    float fieldOfView = 60.0f;
    // Normalised viewport on the target.
    Rect rect;
    // Cameras draw in increasing depth; equal depths in enable order.
    float depth = 0.0f;
    // Bit i draws layer i.
    int cullingMask = -1;
    // Null draws to the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    // Width / height of the viewport unless set explicitly.
    float aspect() const;
    void setAspect(float aspect) { aspect_ = aspect; }
    void resetAspect() { aspect_.reset(); }

    // The viewport in pixels of the target (or screen).
    IntRect pixelRect() const;
    void setPixelRect(const IntRect& pixels);
    int pixelWidth() const { return pixelRect().width; }
    int pixelHeight() const { return pixelRect().height; }
    int targetWidth() const;
    int targetHeight() const;

    // World → camera space: the object's inverse pose with z flipped, unless set explicitly.
    Matrix4x4 worldToCameraMatrix() const;
    void setWorldToCameraMatrix(const Matrix4x4& m) { worldToCamera_ = m; }
    void resetWorldToCameraMatrix() { worldToCamera_.reset(); }
    Matrix4x4 cameraToWorldMatrix() const;

    // Perspective or orthographic from the fields (depth −1..1), unless set explicitly.
    Matrix4x4 projectionMatrix() const;
    void setProjectionMatrix(const Matrix4x4& m) { projection_ = m; }
    void resetProjectionMatrix() { projection_.reset(); }
    // The projection with its near plane replaced by `clipPlane` (camera space, xyz normal
    // towards what stays visible, w distance), for mirrors and water.
    Matrix4x4 calculateObliqueMatrix(const Vector4& clipPlane) const;

    // Draws this camera now, even when disabled (reflection and probe cameras).
    void render();

    // Draws only renderers whose shader has the same `tag` value as `shader`, with `shader`;
    // an empty tag draws every renderer with it.
    void setReplacementShader(std::shared_ptr<Shader> shader, std::string tag);
    void resetReplacementShader();
    const std::shared_ptr<Shader>& replacementShader() const { return replacement_; }
    const std::string& replacementTag() const { return replacementTag_; }

    void addCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer);
    void removeCommandBuffer(CameraEvent event, const std::shared_ptr<CommandBuffer>& buffer);
    void removeCommandBuffers(CameraEvent event);
    void removeAllCommandBuffers();
    const std::vector<std::shared_ptr<CommandBuffer>>& commandBuffers(CameraEvent event) const;
    int commandBufferCount() const;

    // Pixel coordinates (origin bottom-left) and z = distance in front of the camera.
    Vector3 worldToScreenPoint(const Vector3& world) const;
    // 0..1 over the viewport, z = distance in front of the camera.
    Vector3 worldToViewportPoint(const Vector3& world) const;
    // z is the distance in front of the camera of the point returned.
    Vector3 viewportToWorldPoint(const Vector3& viewport) const;
    Vector3 screenToViewportPoint(const Vector3& screen) const;
    // From the near plane through the viewport point.
    Ray viewportPointToRay(const Vector3& viewport) const;
    Ray screenPointToRay(const Vector3& screen) const;

    // The camera being rendered (hooks and events read it), null outside rendering.
    static Camera* current() { return currentSlot(); }
    // The first enabled camera tagged "MainCamera".
    static Camera* main();
    // Enabled cameras of the current world in the order they were enabled.
    static ListedRange<Camera> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    // Raised for every camera render, the frame's and render() on demand alike.
    static constexpr ContextEvent<Camera, 0, Camera&> onPreRender{};
    static constexpr ContextEvent<Camera, 1, Camera&> onPostRender{};

    // Sets the current camera for the duration of a render and restores the one before.
    class CurrentScope {
    public:
        explicit CurrentScope(Camera* camera) : previous_(currentSlot()) { currentSlot() = camera; }
        ~CurrentScope() { currentSlot() = previous_; }
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Camera* previous_;
    };

    Camera() { listAs(ListedKind::Camera); }
    void reflect(Reflector& r) override;

private:
    std::optional<float> aspect_;
    std::optional<Matrix4x4> worldToCamera_;
    std::optional<Matrix4x4> projection_;
    std::shared_ptr<Shader> replacement_;
    std::string replacementTag_;
    std::map<CameraEvent, std::vector<std::shared_ptr<CommandBuffer>>> buffers_;

    struct Current {
        Camera* camera = nullptr;
    };
    static Camera*& currentSlot() { return Context::current().state<Current>().camera; }
};

}  // namespace engine

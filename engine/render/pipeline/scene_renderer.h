#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/pipeline/draw_submitter.h"
#include "engine/render/pipeline/shadow_pass.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/renderer.h"

namespace engine {

struct BlitTarget;
class CommandBuffer;
class Frustum;
class ImageEffect;
class Material;
class Mesh;
class ReflectionProbe;
class RenderTexture;
class Shader;
class Texture;

// Draws one view of the scene: a camera (events, culling, per-draw hooks, shadow pass, queues,
// command lists, image effects) or a reflection probe's face (culling and queues only).
//
// The sky: with clear flags Skybox and a sky material (the camera's Skybox component, else
// RenderSettings::skybox()), every pass but ShadowCaster draws a unit box (±0.5) centred on the
// eye after the opaque queue, culling off, depth test less-or-equal, no depth writes. Its vertex
// shader puts the sky at the far plane (gl_Position = (u_ModelViewProjection * p).xyww) and looks
// up by the object-space position as a direction.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // `hidden`: a later camera clears over the whole of this one's viewport, so nothing it draws
    // could show. It still raises its events, runs its command lists and, as the main camera,
    // the shadow pass other cameras' receivers read, but culls and draws no renderers.
    void renderCamera(Camera& camera, bool hidden = false);
    void renderProbe(ReflectionProbe& probe);
    // The engine's shadow map for `camera` (the main camera), once per frame.
    void renderShadows(Camera& camera);

    // While set, cameras without a target texture draw into this image in place of the screen
    // (the render scale); their viewports keep their fractions of it.
    void setScreenImage(std::shared_ptr<RenderTexture> image) { screenImage_ = std::move(image); }
    // Draws `material` over the whole viewport of `dest` with `source` as "_MainTex".
    void drawFullScreen(const std::shared_ptr<Texture>& source, const BlitTarget& dest,
                        Material& material, RenderDevice& device);

private:
    struct View {
        Camera* camera = nullptr;
        Matrix4x4 view{1.0f};
        Matrix4x4 projection{1.0f};
        float nearClip = 0.3f;
        float farClip = 1000.0f;
        float lodScale = 0.0f;
        GpuHandle target = 0;
        int cubeFace = 0;
        int targetWidth = 1;
        int targetHeight = 1;
        bool intoTexture = false;
        // A view matrix with the opposite handedness to a camera's (cube faces) flips winding.
        bool mirrored = false;
        // Only the command lists: no clear, renderers or sky.
        bool commandsOnly = false;
        IntRect viewport;
        uint32_t cullingMask = 0xffffffffu;
        CameraClearFlags clearFlags = CameraClearFlags::Skybox;
        Color background;
        std::shared_ptr<Material> skybox;
        std::shared_ptr<Shader> replacement;
        std::string replacementTag;
    };
    struct Item {
        Renderer* renderer = nullptr;
        RenderPiece piece;
        const Material* material = nullptr;
        Shader* shader = nullptr;
        int queue = 2000;
        float distance = 0.0f;
        size_t order = 0;
    };
    class EffectContext;
    // What one view being drawn collects, kept between frames so steady frames allocate
    // nothing; one set per nesting level, as a hook may draw another camera inside a camera.
    struct Buffers {
        std::vector<Ref<Renderer>> visible;
        std::vector<Item> items;
        std::vector<ImageEffect*> effects;
        LightingState lighting;
    };
    class BuffersScope {
    public:
        explicit BuffersScope(SceneRenderer& owner);
        ~BuffersScope() { --owner_.buffersInUse_; }
        BuffersScope(const BuffersScope&) = delete;
        BuffersScope& operator=(const BuffersScope&) = delete;
        Buffers& operator*() const { return *buffers_; }
        Buffers* operator->() const { return buffers_; }

    private:
        SceneRenderer& owner_;
        Buffers* buffers_;
    };

    View viewOf(Camera& camera) const;
    void cull(const View& view, const Frustum& frustum, std::vector<Ref<Renderer>>& out) const;
    void runHooks(const std::vector<Ref<Renderer>>& visible);
    void drawCamera(Camera& camera, bool hidden, RenderDevice& device);
    void drawView(const View& view, const Frustum& frustum,
                  const std::vector<Ref<Renderer>>& visible, RenderDevice& device);
    void drawItem(const Item& item, const ViewState& vs, const LightingState& lighting,
                  RenderDevice& device);
    void drawPasses(const Material& material, Shader& shader, int pass, const ObjectState& os,
                    const ViewState& vs, const LightingState& lighting, GpuHandle mesh,
                    size_t first, size_t count, RenderDevice& device);
    void drawProjectors(const std::vector<Item>& items, size_t opaqueCount, const ViewState& vs,
                        const LightingState& lighting, RenderDevice& device);
    void drawSkybox(const View& view, const ViewState& vs, const LightingState& lighting,
                    RenderDevice& device);
    void runCommandBuffers(const View& view, CameraEvent event, const ViewState& vs,
                           const LightingState& lighting, RenderDevice& device);
    void replay(const CommandBuffer& buffer, const View& view, const ViewState& vs,
                const LightingState& lighting, RenderDevice& device);
    GpuHandle probeCubeFor(const Vector3& point) const;
    const std::shared_ptr<RenderTexture>& scratch(int slot, int width, int height);

    DrawSubmitter submitter_;
    ShadowPass shadows_;
    std::shared_ptr<Mesh> skyMesh_;
    std::shared_ptr<Mesh> quadMesh_;
    std::shared_ptr<RenderTexture> scratch_[2];
    std::vector<RenderPiece> pieces_;
    std::shared_ptr<RenderTexture> screenImage_;
    const RenderTexture* probeBeingDrawn_ = nullptr;
    uint64_t shadowFrame_ = 0;
    std::vector<std::unique_ptr<Buffers>> buffers_;
    size_t buffersInUse_ = 0;
};

}  // namespace engine

#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/context_event.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/render/scene/scene_drawer.h"

namespace engine {

class Camera;
class Material;
class ReflectionProbe;
class RenderDevice;
class RenderTexture;
class SceneRenderer;

// The frame's drawing, as an engine system. render(): reflection probes due this frame, then
// every enabled camera by depth (equal depths in enable order): pre-render event, culling by
// layer mask and bounds, per-draw hooks (onWillRenderObject with Camera::current() set), the
// directional shadow pass (once a frame, for the main camera), opaque queue (< 2500) front to
// back, projectors, sky, transparent queue back to front, command lists, image effects,
// post-render event. A camera that a later one on the same target clears over entirely keeps its
// events, command lists and shadow pass but draws no renderers. Then onOverlay (user interface,
// ad overlays) and the device's present(). Draws go to RenderDevice::current(); meshes and textures
// upload on first use.
class RenderSystem : public FrameSystem, public SceneDrawer {
public:
    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void render() override;

    // One camera now (Camera::render()).
    void renderCamera(Camera& camera) override;
    // The six faces of a probe now (ReflectionProbe::renderProbe()).
    void renderProbe(ReflectionProbe& probe) override;

    // The most recently made live system, null when none.
    static RenderSystem* active();

    // After every camera of the frame, drawing to the screen with its full viewport.
    static constexpr ContextEvent<RenderSystem, 0> onOverlay{};

    // The size the 3D view is drawn at: the screen size the game set (Screen::width() x
    // height()). When it differs from the display's, cameras that draw to the screen draw into
    // an image of that size instead, which "Hidden/Blit" stretches over the display before
    // onOverlay, so a reduced size costs less while the user interface stays at display size.
    static int renderWidth();
    static int renderHeight();

private:
    // One pass of the frame's drawing: the probes due, then every enabled camera in depth
    // order, into the screen (or the scaled image).
    void renderScene(RenderDevice& device);
    void presentScaledImage(RenderDevice& device);

    std::shared_ptr<RenderTexture> scaledImage_;
    // The device of the last frame drawn, to notice a new one.
    uint64_t deviceSerial_ = 0;
    std::shared_ptr<Material> blit_;
    bool blitMissingLogged_ = false;
    std::unique_ptr<SceneRenderer> scene_;
    RenderSystem* previous_ = nullptr;
    // Kept between frames so a steady frame allocates nothing.
    std::vector<ReflectionProbe*> probes_;
    std::vector<Camera*> order_;
    std::vector<Ref<Camera>> cameras_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

// Reads the screen through the device and writes it as a PNG; false with `error` set when the
// device cannot read pixels (the null device) or the file cannot be written.
bool captureScreenshot(const std::filesystem::path& path, std::string* error);

}  // namespace engine

/*
 * Runs a frame from start to finish: it matches the device to the screen size, renders the probes
 * that ask for it, draws the cameras in depth order, raises the overlay event and presents.
 * Constructing a render system makes it the active one, and destroying the active one hands the
 * role back to its predecessor. Camera and probe drawing goes through the scene renderer that the
 * system owns. Screenshots take a separate path, from the current device's screen to a PNG file.
 */
#include "engine/render/render_pipeline.h"

#include <algorithm>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/image_file.h"
#include "engine/render/reflection_probe.h"
#include "engine/render/render_device.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_renderer.h"

namespace engine {
namespace {

RenderSystem* activeSystem = nullptr;

}  // namespace

RenderSystem::RenderSystem() : scene_(std::make_unique<SceneRenderer>()), previous_(activeSystem) {
    activeSystem = this;
}

RenderSystem::~RenderSystem() {
    if (activeSystem == this) {
        activeSystem = previous_;
    }
}

RenderSystem* RenderSystem::active() {
    return activeSystem;
}

void RenderSystem::renderCamera(Camera& camera) {
    scene_->renderCamera(camera);
}

void RenderSystem::renderProbe(ReflectionProbe& probe) {
    scene_->renderProbe(probe);
}

void RenderSystem::render() {
    RenderDevice* device = RenderDevice::current();
    // Leaves before beginFrame, so a call without a device counts no frame and raises no overlay
    // event.
    if (device == nullptr) {
        return;
    }
    if (Screen::width() != screenWidth_ || Screen::height() != screenHeight_) {
        screenWidth_ = Screen::width();
        screenHeight_ = Screen::height();
        device->resizeScreen(screenWidth_, screenHeight_);
    }
    RenderStats::beginFrame();

    // Walks a copy, so a change to the probe list during a render does not upset the loop.
    for (ReflectionProbe* probe : std::vector<ReflectionProbe*>(ReflectionProbe::all())) {
        if (probe->wantsRender()) {
            probe->renderProbe();
        }
    }

    // Held as Refs because drawing one camera can run hooks that destroy or disable a later one;
    // the draw loop tests each again.
    std::vector<Ref<Camera>> cameras;
    bool screenCovered = false;
    {
        std::vector<Camera*> order = Camera::allCameras();
        // Stable, so equal depths keep their enable order: A at 1, B at 0 and C at 0 draw as B, C,
        // A.
        std::stable_sort(order.begin(), order.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        for (Camera* c : order) {
            cameras.emplace_back(c);
            screenCovered = screenCovered || !c->targetTexture;
        }
    }
    if (!screenCovered) {
        // Nothing draws to the screen: show black rather than the last frame.
        device->setRenderTarget(0, 0);
        device->setViewport({0, 0, screenWidth_, screenHeight_});
        device->clear(true, true, Color{0, 0, 0, 1});
    }
    for (const Ref<Camera>& c : cameras) {
        if (c && c->isActiveAndEnabled()) {
            scene_->renderCamera(*c);
        }
    }

    // The last camera may have left a texture or a partial viewport set; overlay handlers start
    // from the whole screen.
    device->setRenderTarget(0, 0);
    device->setViewport({0, 0, screenWidth_, screenHeight_});
    onOverlay.raise();
    device->present();
    RenderStats::endFrame();
}

// Returns false on failure, with the reason in `error` unless that is null.
bool captureScreenshot(const std::filesystem::path& path, std::string* error) {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        if (error != nullptr) {
            *error = "no render device to read the screen from";
        }
        return false;
    }
    const int w = Screen::width();
    const int h = Screen::height();
    std::vector<uint8_t> rgba;
    if (!device->readScreen(w, h, rgba)) {
        if (error != nullptr) {
            *error = "the " + device->name() + " device cannot read the screen (" + path.string() +
                     " not written)";
        }
        return false;
    }
    return writePng(path, w, h, rgba, error);
}

}  // namespace engine

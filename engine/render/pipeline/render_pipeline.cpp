#include "engine/render/pipeline/render_pipeline.h"

#include <algorithm>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/assets/image_file.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/scene_renderer.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/image_effects.h"
#include "engine/render/scene/reflection_probe.h"

namespace engine {
namespace {

bool clearsWholeViewport(const Camera& c) {
    return c.clearFlags == CameraClearFlags::Skybox || c.clearFlags == CameraClearFlags::SolidColor;
}

// The camera's viewport as fractions of its target, clamped as pixelRect() clamps them.
struct Span {
    float x0, y0, x1, y1;
};

Span spanOf(const Camera& c) {
    const Rect& r = c.rect;
    return {std::clamp(r.x, 0.0f, 1.0f), std::clamp(r.y, 0.0f, 1.0f),
            std::clamp(r.x + r.width, 0.0f, 1.0f), std::clamp(r.y + r.height, 0.0f, 1.0f)};
}

// True when a camera drawn after order[index] on the same target clears all of its viewport,
// so whatever order[index] draws is wiped before it can be seen. Asked as the camera is about to
// render: hooks of earlier cameras may have switched later ones off.
bool hiddenByLaterCamera(const std::vector<Ref<Camera>>& order, size_t index) {
    const Camera& c = *order[index];
    const Span s = spanOf(c);
    for (size_t j = index + 1; j < order.size(); ++j) {
        const Camera* later = order[j].get();
        if (later == nullptr || !later->isActiveAndEnabled() || !clearsWholeViewport(*later) ||
            later->targetTexture != c.targetTexture) {
            continue;
        }
        const Span t = spanOf(*later);
        if (t.x0 <= s.x0 && t.y0 <= s.y0 && t.x1 >= s.x1 && t.y1 >= s.y1 && t.x1 > t.x0 &&
            t.y1 > t.y0) {
            return true;
        }
    }
    return false;
}

}  // namespace

RenderSystem::RenderSystem() : scene_(std::make_unique<SceneRenderer>()), previous_(active()) {
    setActive(this);
}

RenderSystem::~RenderSystem() {
    if (SceneDrawer::active() == this) {
        setActive(previous_);
    }
}

RenderSystem* RenderSystem::active() {
    return dynamic_cast<RenderSystem*>(SceneDrawer::active());
}

void RenderSystem::renderCamera(Camera& camera) {
    scene_->renderCamera(camera);
}

void RenderSystem::renderProbe(ReflectionProbe& probe) {
    scene_->renderProbe(probe);
}

void RenderSystem::render() {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        return;
    }
    if (Screen::displayWidth() != screenWidth_ || Screen::displayHeight() != screenHeight_) {
        screenWidth_ = Screen::displayWidth();
        screenHeight_ = Screen::displayHeight();
        device->resizeScreen(screenWidth_, screenHeight_);
    }
    RenderStats::beginFrame();

    if (deviceSerial_ != 0 && deviceSerial_ != device->serial()) {
        // A new device (a lost context) came with empty targets, and some are read before the
        // frame draws them (a shadow drawn after the view that shows it, a probe's capture of
        // shadowed ground): one unseen pass fills them, so the first frame back looks as the
        // frame before.
        renderScene(*device);
    }
    deviceSerial_ = device->serial();
    renderScene(*device);

    if (scaledImage_) {
        // Cameras rendered on demand later in the frame draw to the screen as usual.
        scene_->setScreenImage(nullptr);
        presentScaledImage(*device);
    }
    device->setRenderTarget(0, 0);
    device->setViewport({0, 0, screenWidth_, screenHeight_});
    onOverlay.raise();
    device->present();
    RenderStats::endFrame();
}

void RenderSystem::renderScene(RenderDevice& device) {
    // A copy: rendering a probe may add or remove probes.
    probes_.assign(ReflectionProbe::all().begin(), ReflectionProbe::all().end());
    for (ReflectionProbe* probe : probes_) {
        if (probe->wantsRender()) {
            probe->renderProbe();
        }
    }

    // A full-screen size other than the display's: cameras meant for the screen draw into an
    // image of that size.
    const bool scaled = renderWidth() != screenWidth_ || renderHeight() != screenHeight_;
    if (scaled) {
        const int w = renderWidth();
        const int h = renderHeight();
        if (!scaledImage_ || scaledImage_->requestedWidth() != w ||
            scaledImage_->requestedHeight() != h) {
            scaledImage_ = std::make_shared<RenderTexture>(w, h, 24);
            scaledImage_->name = "scaled screen image";
            scaledImage_->wrapMode = WrapMode::Clamp;
        }
        // Parts no camera covers show black, as on the screen.
        device.setRenderTarget(scaledImage_->gpuHandle(), 0);
        device.setViewport({0, 0, w, h});
        device.clear(true, true, Color{0, 0, 0, 1});
        scene_->setScreenImage(scaledImage_);
    } else {
        scaledImage_.reset();
        scene_->setScreenImage(nullptr);
    }

    std::vector<Ref<Camera>>& cameras = cameras_;
    cameras.clear();
    bool screenCovered = false;
    {
        const auto enabled = Camera::allCameras();
        order_.assign(enabled.begin(), enabled.end());
        // By depth, ties in enabling order; an insertion sort, as stable_sort takes a buffer
        // from the heap and there are only a few cameras.
        for (size_t i = 1; i < order_.size(); ++i) {
            Camera* c = order_[i];
            size_t j = i;
            for (; j > 0 && c->depth < order_[j - 1]->depth; --j) {
                order_[j] = order_[j - 1];
            }
            order_[j] = c;
        }
        for (Camera* c : order_) {
            cameras.emplace_back(c);
            screenCovered = screenCovered || !c->targetTexture;
        }
    }
    if (!screenCovered && !scaled) {
        // Nothing draws to the screen: show black rather than the last frame.
        device.setRenderTarget(0, 0);
        device.setViewport({0, 0, screenWidth_, screenHeight_});
        device.clear(true, true, Color{0, 0, 0, 1});
    }
    for (size_t i = 0; i < cameras.size(); ++i) {
        const Ref<Camera>& c = cameras[i];
        if (c && c->isActiveAndEnabled()) {
            scene_->renderCamera(*c, hiddenByLaterCamera(cameras, i));
        }
    }
}

int RenderSystem::renderWidth() {
    return std::max(1, Screen::width());
}

int RenderSystem::renderHeight() {
    return std::max(1, Screen::height());
}

void RenderSystem::presentScaledImage(RenderDevice& device) {
    if (!blit_) {
        std::shared_ptr<Shader> shader = Shader::find("Hidden/Blit");
        if (!shader) {
            if (!blitMissingLogged_) {
                blitMissingLogged_ = true;
                Log::engineError("no Hidden/Blit shader: the scaled 3D view cannot be shown");
            }
            return;
        }
        blit_ = std::make_shared<Material>(std::move(shader));
    }
    const BlitTarget screen{0, {0, 0, screenWidth_, screenHeight_}, screenWidth_, screenHeight_};
    scene_->drawFullScreen(scaledImage_, screen, *blit_, device);
}

bool captureScreenshot(const std::filesystem::path& path, std::string* error) {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        if (error != nullptr) {
            *error = "no render device to read the screen from";
        }
        return false;
    }
    const int w = Screen::displayWidth();
    const int h = Screen::displayHeight();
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

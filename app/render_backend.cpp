#include "app/render_backend.h"

#include "engine/backend/egl/headless_context.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/gl/gl_device.h"

namespace app {

struct RenderBackend::Parts {
    std::unique_ptr<engine::SdlWindow> window;
    std::unique_ptr<engine::HeadlessContext> headless;
    std::unique_ptr<engine::RenderDevice> ownDevice;
};

std::unique_ptr<RenderBackend> RenderBackend::create(bool window, bool fullScreen,
                                                     const std::string& renderer, int width,
                                                     int height, std::string* error) {
    std::unique_ptr<RenderBackend> b(new RenderBackend());
    b->parts_ = std::make_unique<Parts>();
    if (renderer == "null") {
        b->parts_->ownDevice = engine::makeNullDevice();
        b->device_ = b->parts_->ownDevice.get();
        b->kind_ = Kind::Null;
    } else {
        if (window) {
            engine::SdlWindow::Options options;
            options.width = width;
            options.height = height;
            options.fullScreen = fullScreen;
            std::string why;
            b->parts_->window = engine::SdlWindow::create(options, &why);
            if (b->parts_->window) {
                b->device_ = &b->parts_->window->device();
                b->kind_ = Kind::Window;
                engine::Screen::setSize(b->parts_->window->width(), b->parts_->window->height());
            } else {
                engine::Log::engineWarning("no window (" + why + "); running headless");
            }
        }
        if (b->device_ == nullptr) {
            std::string why;
            b->parts_->headless = engine::HeadlessContext::create(&why);
            if (!b->parts_->headless) {
                if (error != nullptr) {
                    *error = "no OpenGL ES 3.0 context: " + why;
                }
                return nullptr;
            }
            b->parts_->ownDevice = engine::makeGlDevice(width, height, true);
            b->device_ = b->parts_->ownDevice.get();
            b->kind_ = Kind::Headless;
        }
    }
    engine::RenderDevice::setCurrent(b->device_);
    engine::Log::engineInfo("renderer: " + b->device_->name());
    return b;
}

RenderBackend::~RenderBackend() {
    if (engine::RenderDevice::current() == device_) {
        engine::RenderDevice::setCurrent(nullptr);
    }
    // The device goes before the context or window it draws with.
    if (parts_) {
        parts_->ownDevice.reset();
        parts_->window.reset();
        parts_->headless.reset();
    }
}

void RenderBackend::pollEvents() {
    if (parts_ && parts_->window) {
        parts_->window->pollEvents();
    }
}

void RenderBackend::waitEvents(int timeoutMs) {
    if (parts_ && parts_->window) {
        parts_->window->waitEvents(timeoutMs);
    }
}

}  // namespace app

/*
 * Makes and owns what the game draws with and keeps one device current for the engine. create
 * falls from a window to a headless GL context, and the event calls pass window events on and then
 * check for a lost context. A loss is answered by loseContext, which builds a new context or,
 * failing that, switches to the null device. Whichever path was taken, device_ points at the
 * device in use and kind_ says which sort it is.
 */
#include "app/render_backend.h"

#include "engine/backend/egl/headless_context.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/gl/gl_device.h"

namespace app {

// A window brings its own device, so ownDevice is filled only for the headless and null kinds. The
// header merely declares this type, which is why the destructor has to be defined in this file.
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
    // Only "null" is told apart here; other names take the GL path.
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
                // The window may not have the size asked for, full screen for one, so the screen
                // takes the size it really got.
                engine::Screen::setSize(b->parts_->window->width(), b->parts_->window->height());
            } else {
                engine::Log::engineWarning("no window (" + why + "); running headless");
            }
        }
        // Reached with no device either because no window was wanted or because it failed to open.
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
    // Clears the current device only if it is this backend's, so one made current by someone else
    // stays.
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

bool RenderBackend::loseContext(std::string* error) {
    // Cleared first, so nothing can reach the old device through the current pointer while it is
    // being replaced.
    engine::RenderDevice::setCurrent(nullptr);
    device_ = nullptr;
    std::string why;
    switch (kind_) {
        case Kind::Null:
            parts_->ownDevice = engine::makeNullDevice();
            device_ = parts_->ownDevice.get();
            break;
        case Kind::Window:
            // On failure device_ stays null, which leads to the null device below.
            if (parts_->window->recreateContext(&why)) {
                device_ = &parts_->window->device();
            }
            break;
        case Kind::Headless:
            // The device goes before the context it draws with.
            parts_->ownDevice.reset();
            parts_->headless.reset();
            parts_->headless = engine::HeadlessContext::create(&why);
            if (parts_->headless) {
                // Sized from the screen as it is now, because the size passed to create is not
                // kept.
                parts_->ownDevice = engine::makeGlDevice(engine::Screen::displayWidth(),
                                                         engine::Screen::displayHeight(), true);
                device_ = parts_->ownDevice.get();
            }
            break;
    }
    if (device_ == nullptr) {
        // Nothing left to draw with: the game goes on, drawing nothing, and loses nothing.
        parts_->ownDevice = engine::makeNullDevice();
        device_ = parts_->ownDevice.get();
        // Also stops takeContextLoss from trying again. The window itself stays, so its events are
        // still polled.
        kind_ = Kind::Null;
        engine::Log::engineError("the GL context was lost and no new one could be made: " + why);
        if (error != nullptr) {
            *error = "no new GL context: " + why;
        }
        engine::RenderDevice::setCurrent(device_);
        return false;
    }
    engine::RenderDevice::setCurrent(device_);
    engine::Log::engineInfo("GL context lost; drawing again with a new one: " + device_->name());
    return true;
}

void RenderBackend::pollEvents() {
    if (parts_ && parts_->window) {
        parts_->window->pollEvents();
        // Handled right after the events, so the frame that follows draws with the new device.
        takeContextLoss();
    }
}

void RenderBackend::waitEvents(int timeoutMs) {
    if (parts_ && parts_->window) {
        parts_->window->waitEvents(timeoutMs);
        takeContextLoss();
    }
}

void RenderBackend::takeContextLoss() {
    if (kind_ == Kind::Window && parts_->window->takeContextLoss()) {
        // No caller waits for the error text here; loseContext logs a failure itself and play goes
        // on.
        loseContext(nullptr);
    }
}

}  // namespace app

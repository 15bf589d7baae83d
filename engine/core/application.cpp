#include "engine/core/application.h"

#include <algorithm>
#include <cmath>

#include "engine/core/generated_cache.h"
#include "engine/core/image_size.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::function<void(std::string_view)>& urlOpener() {
    static std::function<void(std::string_view)> opener;
    return opener;
}
std::function<void(bool)>& fullScreenHandler() {
    static std::function<void(bool)> handler;
    return handler;
}
struct DisplayModes {
    std::vector<Resolution> modes;
    Resolution current;
    bool set = false;
};
DisplayModes& displayModes() {
    static DisplayModes d;
    return d;
}
// Headless default: common landscape modes of a 1080p display.
const std::vector<Resolution>& defaultModes() {
    static const std::vector<Resolution> modes{{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}};
    return modes;
}
}  // namespace

void Application::openURL(std::string_view url) {
    if (urlOpener()) {
        urlOpener()(url);
    } else {
        Log::engineWarning("no link opener; not opening " + std::string(url));
    }
}

void Application::setUrlOpener(std::function<void(std::string_view)> opener) {
    urlOpener() = std::move(opener);
}

void Application::lowMemory() {
    const size_t released = GeneratedCache::releaseUnused();
    Log::engineInfo("low memory: released " + std::to_string(released) + " generated assets");
}

void Application::reset() {
    targetFrameRate_ = -1;
    quitRequested_ = false;
}

void Screen::setFullScreen(bool full) {
    if (!desktopWindow_) {
        setResolution(width_, height_, full);
        return;
    }
    fullScreen_ = full;
    if (fullScreenHandler()) {
        fullScreenHandler()(full);
    }
}

void Screen::fitToLimit(int& width, int& height) {
    const ImageSize fitted = fitWithinLimit(width, height, sizeLimit_);
    if (fitted.width == width && fitted.height == height) {
        return;
    }
    // Scenes set the stored size again at every load: one warning for each size, not each load.
    if (width != warnedWidth_ || height != warnedHeight_) {
        warnedWidth_ = width;
        warnedHeight_ = height;
        Log::engineWarning("screen size " + std::to_string(width) + "x" + std::to_string(height) +
                           " is past the device's limit " + std::to_string(sizeLimit_) +
                           "; using " + std::to_string(fitted.width) + "x" +
                           std::to_string(fitted.height));
    }
    width = fitted.width;
    height = fitted.height;
}

void Screen::setSizeLimit(int maxSide) {
    sizeLimit_ = std::max(maxSide, 0);
}

void Screen::setResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) {
        Log::engineError("ignoring screen size " + std::to_string(width) + "x" +
                         std::to_string(height));
        return;
    }
    fitToLimit(width, height);
    if (desktopWindow_) {
        requestedWidth_ = width;
        requestedHeight_ = height;
        sizeSet_ = true;
        fitDesktopView();
        return;
    }
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
    if (!fullScreen) {
        displayWidth_ = width;
        displayHeight_ = height;
    }
}

void Screen::setSize(int width, int height) {
    displayWidth_ = width;
    displayHeight_ = height;
    if (desktopWindow_) {
        fitDesktopView();
    } else if (!fullScreen_) {
        width_ = width;
        height_ = height;
    }
}

void Screen::fitDesktopView() {
    if (!sizeSet_) {
        width_ = displayWidth_;
        height_ = displayHeight_;
        return;
    }
    // The chosen size counts as a share of the display's pixels; the view keeps the window's
    // shape so the picture is never stretched, and never has more pixels than the window.
    const Resolution native = currentResolution();
    const double nativePixels = std::max(1.0, static_cast<double>(native.width) * native.height);
    const double share = static_cast<double>(requestedWidth_) * requestedHeight_ / nativePixels;
    const double scale = std::clamp(std::sqrt(share), 0.0, 1.0);
    width_ = std::max(1, static_cast<int>(std::lround(displayWidth_ * scale)));
    height_ = std::max(1, static_cast<int>(std::lround(displayHeight_ * scale)));
}

void Screen::setDesktopWindow(bool desktop, bool fullScreen, std::function<void(bool)> handler) {
    desktopWindow_ = desktop;
    fullScreen_ = desktop && fullScreen;
    sizeSet_ = false;
    if (desktop) {
        fitDesktopView();
    }
    fullScreenHandler() = std::move(handler);
}

Resolution Screen::nativeResolution() {
    return desktopWindow_ ? currentResolution() : Resolution{width_, height_, 60};
}

const std::vector<Resolution>& Screen::resolutions() {
    return displayModes().set ? displayModes().modes : defaultModes();
}

Resolution Screen::currentResolution() {
    // Headless, the display runs at whatever size the screen has.
    return displayModes().set ? displayModes().current
                              : Resolution{displayWidth_, displayHeight_, 60};
}

void Screen::setResolutions(std::vector<Resolution> modes, Resolution current) {
    displayModes() = {std::move(modes), current, true};
}

void Screen::reset() {
    displayModes() = {};
    width_ = 1280;
    height_ = 720;
    displayWidth_ = 1280;
    displayHeight_ = 720;
    fullScreen_ = false;
    desktopWindow_ = false;
    sizeSet_ = false;
    requestedWidth_ = 1280;
    requestedHeight_ = 720;
    warnedWidth_ = 0;
    warnedHeight_ = 0;
    fullScreenHandler() = {};
    sleepTimeout_ = kSystemSetting;
}

}  // namespace engine

/*
 * Holds process-wide application settings and works out the screen size the game sees. Static
 * methods act on shared state reached through app() and screen(). Without a desktop window, a
 * requested resolution becomes the screen size directly. With one, the request is only remembered,
 * and fitDesktopView derives the view from it and the window's size each time either changes. The
 * platform layer supplies the link opener, the full-screen handler and the display modes.
 */
#include "engine/core/application.h"

#include <algorithm>
#include <cmath>

#include "engine/core/generated_cache.h"
#include "engine/core/image_size.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Headless default: common landscape modes of a 1080p display.
const std::vector<Resolution>& defaultModes() {
    // Built on first use and kept, so resolutions() can return a reference to it.
    static const std::vector<Resolution> modes{{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}};
    return modes;
}
}  // namespace

void Application::openURL(std::string_view url) {
    if (app().urlOpener) {
        app().urlOpener(url);
    } else {
        Log::engineWarning("no link opener; not opening " + std::string(url));
    }
}

void Application::setUrlOpener(std::function<void(std::string_view)> opener) {
    app().urlOpener = std::move(opener);
}

void Application::lowMemory() {
    const size_t released = GeneratedCache::releaseUnused();
    Log::engineInfo("low memory: released " + std::to_string(released) + " generated assets");
}

void Application::reset() {
    // The link opener belongs to the platform layer and stays.
    app().targetFrameRate = -1;
    app().quitRequested = false;
}

// Without a desktop window this is setResolution at the present size. With one the flag is stored
// first, then the handler switches the real window, which reports its new size through setSize.
void Screen::setFullScreen(bool full) {
    if (!screen().desktopWindow) {
        setResolution(screen().width, screen().height, full);
        return;
    }
    screen().fullScreen = full;
    if (screen().fullScreenHandler) {
        screen().fullScreenHandler(full);
    }
}

// Changes both arguments in place when they exceed the limit and leaves them alone otherwise.
void Screen::fitToLimit(int& width, int& height) {
    const ImageSize fitted = fitWithinLimit(width, height, screen().sizeLimit);
    if (fitted.width == width && fitted.height == height) {
        return;
    }
    // Scenes set the stored size again at every load: one warning for each size, not each load.
    if (width != screen().warnedWidth || height != screen().warnedHeight) {
        screen().warnedWidth = width;
        screen().warnedHeight = height;
        Log::engineWarning("screen size " + std::to_string(width) + "x" + std::to_string(height) +
                           " is past the device's limit " + std::to_string(screen().sizeLimit) +
                           "; using " + std::to_string(fitted.width) + "x" +
                           std::to_string(fitted.height));
    }
    width = fitted.width;
    height = fitted.height;
}

// Negative limits become 0. The stored size is not refitted here; the limit acts on the next
// setResolution.
void Screen::setSizeLimit(int maxSide) {
    screen().sizeLimit = std::max(maxSide, 0);
}

// A desktop window ignores the fullScreen argument, so a game asking for a size never switches the
// player's window.
void Screen::setResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) {
        Log::engineError("ignoring screen size " + std::to_string(width) + "x" +
                         std::to_string(height));
        return;
    }
    fitToLimit(width, height);
    if (screen().desktopWindow) {
        screen().requestedWidth = width;
        screen().requestedHeight = height;
        screen().sizeSet = true;
        fitDesktopView();
        return;
    }
    screen().width = width;
    screen().height = height;
    screen().fullScreen = fullScreen;
    // In full screen the display keeps its own size, and only the game's resolution changes.
    if (!fullScreen) {
        screen().displayWidth = width;
        screen().displayHeight = height;
    }
}

// Takes the real size of the window or display. Without a desktop window, a full-screen game keeps
// the resolution it chose and only the display size is updated.
void Screen::setSize(int width, int height) {
    screen().displayWidth = width;
    screen().displayHeight = height;
    if (screen().desktopWindow) {
        fitDesktopView();
    } else if (!screen().fullScreen) {
        screen().width = width;
        screen().height = height;
    }
}

// Until the game sets a size, the view is the window itself.
void Screen::fitDesktopView() {
    if (!screen().sizeSet) {
        screen().width = screen().displayWidth;
        screen().height = screen().displayHeight;
        return;
    }
    // The chosen size counts as a share of the display's pixels; the view keeps the window's
    // shape so the picture is never stretched, and never has more pixels than the window.
    const Resolution native = currentResolution();
    // At least 1, so a display of unknown, zero size cannot cause a division by zero.
    const double nativePixels = std::max(1.0, static_cast<double>(native.width) * native.height);
    const double share =
        static_cast<double>(screen().requestedWidth) * screen().requestedHeight / nativePixels;
    // The root turns a share of pixels into a scale per side. A request of 1280x720 on a 1920x1080
    // display is a share of 0.444 and a scale of 0.667, so a 1600x900 window gets a 1067x600 view.
    // Larger requests stop at 1.
    const double scale = std::clamp(std::sqrt(share), 0.0, 1.0);
    screen().width = std::max(1, static_cast<int>(std::lround(screen().displayWidth * scale)));
    screen().height = std::max(1, static_cast<int>(std::lround(screen().displayHeight * scale)));
}

// Both turning desktop mode on and turning it off forget the size the game asked for and replace
// the handler.
void Screen::setDesktopWindow(bool desktop, bool fullScreen, std::function<void(bool)> handler) {
    screen().desktopWindow = desktop;
    screen().fullScreen = desktop && fullScreen;
    screen().sizeSet = false;
    if (desktop) {
        fitDesktopView();
    }
    screen().fullScreenHandler = std::move(handler);
}

Resolution Screen::nativeResolution() {
    return screen().desktopWindow ? currentResolution()
                                  : Resolution{screen().width, screen().height, 60};
}

const std::vector<Resolution>& Screen::resolutions() {
    return screen().modesSet ? screen().modes : defaultModes();
}

Resolution Screen::currentResolution() {
    // Headless, the display runs at whatever size the screen has.
    return screen().modesSet ? screen().current
                             : Resolution{screen().displayWidth, screen().displayHeight, 60};
}

// From here on the lists and the native size come from the display instead of the headless
// defaults.
void Screen::setResolutions(std::vector<Resolution> modes, Resolution current) {
    screen().modes = std::move(modes);
    screen().current = current;
    screen().modesSet = true;
}

void Screen::reset() {
    // The device's bound stays with the device.
    const int limit = screen().sizeLimit;
    // Published modes and the full-screen handler are cleared along with the sizes.
    screen() = ScreenState{};
    screen().sizeLimit = limit;
}

}  // namespace engine

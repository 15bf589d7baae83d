#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/context.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, Headless };

// The application's state, held by the engine's context.
struct ApplicationState {
    int targetFrameRate = -1;
    bool quitRequested = false;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::function<void(std::string_view)> urlOpener;
};

// The running application: target frame rate, quit, platform, link opening.
class Application {
public:
    static int targetFrameRate() { return app().targetFrameRate; }
    static void setTargetFrameRate(int fps) { app().targetFrameRate = fps; }
    static void quit() { app().quitRequested = true; }
    static bool quitRequested() { return app().quitRequested; }
    static RuntimePlatform platform() { return app().platform; }
    static void setPlatform(RuntimePlatform p) { app().platform = p; }
    static bool isMobilePlatform() { return app().platform == RuntimePlatform::Android; }
    // Hands the address to the platform's link opener (set by the platform layer).
    static void openURL(std::string_view url);
    static void setUrlOpener(std::function<void(std::string_view)> opener);
    // The system is short of memory (a phone about to end background apps): the engine lets go
    // of kept assets that no scene holds.
    static void lowMemory();
    static void reset();

private:
    static ApplicationState& app() { return Context::current().state<ApplicationState>(); }
};

// A display mode.
struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

// The screen's state, held by the engine's context.
struct ScreenState {
    int width = 1280;
    int height = 720;
    int displayWidth = 1280;
    int displayHeight = 720;
    bool fullScreen = false;
    bool desktopWindow = false;
    // A desktop window's 3D view follows the window until the game sets a size.
    bool sizeSet = false;
    int requestedWidth = 1280;
    int requestedHeight = 720;
    int sizeLimit = 0;
    int warnedWidth = 0;
    int warnedHeight = 0;
    int sleepTimeout = -2;
    std::function<void(bool)> fullScreenHandler;
    // The display's modes, once the back end has set them.
    std::vector<Resolution> modes;
    Resolution current;
    bool modesSet = false;
};

// The screen the game draws to: width() x height() is the size the game set; the display (the
// window's drawable or the headless image) is what the device presents. An image resizes to a
// windowed size, while a full-screen size keeps the display as it is: the 3D view is drawn at the
// set size and stretched over it, and the user interface works in display pixels. A desktop window
// keeps the size the player gives it, and only setFullScreen (the player's choice) changes the
// window's mode, through the full-screen handler; fullScreen() then reads the window's mode. A size
// the game sets there is a render scale: the 3D view keeps the window's shape with the share of the
// display's pixels that size has (at most the window's own), at every resize.
class Screen {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    static int width() { return screen().width; }
    static int height() { return screen().height; }
    static int displayWidth() { return screen().displayWidth; }
    static int displayHeight() { return screen().displayHeight; }
    static bool fullScreen() { return screen().fullScreen; }
    static void setFullScreen(bool full);
    static int sleepTimeout() { return screen().sleepTimeout; }
    static void setSleepTimeout(int t) { screen().sleepTimeout = t; }
    static void setResolution(int width, int height, bool fullScreen);
    // Set by the desktop window back end for as long as it draws the game, with the window's
    // mode and what switches it.
    static void setDesktopWindow(bool desktop, bool fullScreen = false,
                                 std::function<void(bool)> fullScreenHandler = {});
    static bool desktopWindow() { return screen().desktopWindow; }
    // The size the render scale counts from: the display a desktop window is on, else the
    // screen itself (a phone's screen, the headless image).
    static Resolution nativeResolution();
    // The display's supported modes, smallest first, and the one it runs in. The window back end
    // fills them from the display; headless they are a configured list.
    static const std::vector<Resolution>& resolutions();
    static Resolution currentResolution();
    static void setResolutions(std::vector<Resolution> modes, Resolution current);
    // The display size the back end reports; the set size follows it unless full screen (in a
    // desktop window, until the game sets a size).
    static void setSize(int width, int height);
    // The longest side the device draws a screen with (0: no device, no bound). A size the game
    // sets past it shrinks to it in the same shape, with one warning per such size; the display
    // the back end reports is what it is.
    static void setSizeLimit(int maxSide);
    static int sizeLimit() { return screen().sizeLimit; }
    static void reset();

private:
    static void fitDesktopView();
    static void fitToLimit(int& width, int& height);
    static ScreenState& screen() { return Context::current().state<ScreenState>(); }
};

}  // namespace engine

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, Headless };

// The running application: target frame rate, quit, platform, link opening.
class Application {
public:
    static int targetFrameRate() { return targetFrameRate_; }
    static void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    static void quit() { quitRequested_ = true; }
    static bool quitRequested() { return quitRequested_; }
    static RuntimePlatform platform() { return platform_; }
    static void setPlatform(RuntimePlatform p) { platform_ = p; }
    static bool isMobilePlatform() { return platform_ == RuntimePlatform::Android; }
    // Hands the address to the platform's link opener (set by the platform layer).
    static void openURL(std::string_view url);
    static void setUrlOpener(std::function<void(std::string_view)> opener);
    // The system is short of memory (a phone about to end background apps): the engine lets go
    // of kept assets that no scene holds.
    static void lowMemory();
    static void reset();

private:
    static inline int targetFrameRate_ = -1;
    static inline bool quitRequested_ = false;
    static inline RuntimePlatform platform_ = RuntimePlatform::LinuxPlayer;
};

// A display mode.
struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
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

    static int width() { return width_; }
    static int height() { return height_; }
    static int displayWidth() { return displayWidth_; }
    static int displayHeight() { return displayHeight_; }
    static bool fullScreen() { return fullScreen_; }
    static void setFullScreen(bool full);
    static int sleepTimeout() { return sleepTimeout_; }
    static void setSleepTimeout(int t) { sleepTimeout_ = t; }
    static void setResolution(int width, int height, bool fullScreen);
    // Set by the desktop window back end for as long as it draws the game, with the window's
    // mode and what switches it.
    static void setDesktopWindow(bool desktop, bool fullScreen = false,
                                 std::function<void(bool)> fullScreenHandler = {});
    static bool desktopWindow() { return desktopWindow_; }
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
    static int sizeLimit() { return sizeLimit_; }
    static void reset();

private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
    static inline int displayWidth_ = 1280;
    static inline int displayHeight_ = 720;
    static inline bool fullScreen_ = false;
    static inline bool desktopWindow_ = false;
    // A desktop window's 3D view follows the window until the game sets a size.
    static inline bool sizeSet_ = false;
    static inline int requestedWidth_ = 1280;
    static inline int requestedHeight_ = 720;
    static void fitDesktopView();
    static void fitToLimit(int& width, int& height);
    static inline int sizeLimit_ = 0;
    static inline int warnedWidth_ = 0;
    static inline int warnedHeight_ = 0;
    static inline int sleepTimeout_ = kSystemSetting;
};

}  // namespace engine

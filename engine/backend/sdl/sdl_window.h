#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/device/render_device.h"

namespace engine {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;  // Hz, 0 when unknown
    bool operator==(const DisplayMode&) const = default;
};

// The desktop window: SDL2 with an OpenGL ES 3.0 context and the GL device drawing into it.
// It feeds SDL events to Input, Screen and Application, keeps the size the player gives it
// (full screen only on Screen::setFullScreen, F11 or the option), and paces frames (vsync, then
// Application::targetFrameRate()).
class SdlWindow {
public:
    struct Options {
        int width = 1280;
        int height = 720;
        bool fullScreen = false;
        bool vsync = true;
        std::string title = "Slopester";
    };

    // Null with `error` set when there is no display or no ES 3.0 context.
    static std::unique_ptr<SdlWindow> create(const Options& options, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The device drawing into this window; present() shows the frame and waits out the cap.
    RenderDevice& device();
    // Drops the GL context and the device with everything it held, then makes a new context on
    // the same window and a new device: what a phone does to an app in the background. False
    // with `error` set when no new context can be had (the window then draws nothing).
    bool recreateContext(std::string* error);
    // True once after SDL reported the GL context gone; the owner then calls recreateContext.
    bool takeContextLoss();
    // Hands every pending event to the engine; SDL_QUIT becomes Application::quit().
    void pollEvents();
    // As pollEvents, first sleeping until an event comes or `timeoutMs` pass: the loop of an app
    // in the background, which must not spin.
    void waitEvents(int timeoutMs);
    // The size of the drawable in pixels.
    int width() const;
    int height() const;
    // The modes of the display the window is on, largest first.
    std::vector<DisplayMode> displayModes() const;

private:
    struct Impl;
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The engine's pad button for an SDL game-controller button; none if unmapped.
std::optional<GamepadButton> gamepadButtonFromSdl(int sdlButton);

// The desktop clipboard (needs SDL video, which a window brings up).
void setSystemClipboardText(const std::string& text);
std::string systemClipboardText();

// The engine key for an SDL keycode (the phone's back button reads as Escape); None if unmapped.
KeyCode keyFromSdlKeycode(int32_t sdlKeycode);

}  // namespace engine

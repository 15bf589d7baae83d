/*
 * Runs a desktop window on SDL2 with an OpenGL ES context and turns SDL's events into calls on the
 * engine's static Input, Screen, Application and Lifecycle interfaces. SdlWindow forwards to its
 * Impl, which owns the SDL handles, the render device, the current sizes and the finger table.
 * Creation goes from video to window to context to device, and teardown runs the other way. Polled
 * events pass one at a time through Impl::handle, while the device calls back into swapAndPace to
 * show a frame. Free functions beside the class translate buttons and keys and reach the
 * clipboard.
 */
#include "engine/backend/sdl/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/backend/sdl/x11_window_watch.h"
#include "engine/core/application.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/render/gl/gl_device.h"

namespace engine {
namespace {

// The display's modes, smallest first (SDL lists them largest first), for Screen::resolutions.
void publishDisplayModes(SDL_Window* window) {
    // SDL answers with a negative index on failure; the first display then stands in.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    std::vector<Resolution> modes;
    // A failed count is negative, so the loop is skipped and the list stays empty.
    for (int i = SDL_GetNumDisplayModes(display) - 1; i >= 0; --i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0) {
            modes.push_back({m.w, m.h, m.refresh_rate});
        }
    }
    // The desktop's own mode: the display's size as the player set it up.
    SDL_DisplayMode current;
    // Nothing is published without both a mode list and a desktop mode, so Screen keeps what it
    // had.
    if (modes.empty() || SDL_GetDesktopDisplayMode(display, &current) != 0) {
        return;
    }
    Screen::setResolutions(std::move(modes), {current.w, current.h, current.refresh_rate});
}

}  // namespace

// A linear search of a fixed table; buttons with no row, such as the guide button, give nullopt
// and the caller queues nothing for them.
std::optional<GamepadButton> gamepadButtonFromSdl(int sdlButton) {
    struct Pair {
        int sdl;
        GamepadButton button;
    };
    static constexpr Pair table[] = {
        {SDL_CONTROLLER_BUTTON_A, GamepadButton::A},
        {SDL_CONTROLLER_BUTTON_B, GamepadButton::B},
        {SDL_CONTROLLER_BUTTON_X, GamepadButton::X},
        {SDL_CONTROLLER_BUTTON_Y, GamepadButton::Y},
        {SDL_CONTROLLER_BUTTON_BACK, GamepadButton::Back},
        {SDL_CONTROLLER_BUTTON_START, GamepadButton::Start},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadButton::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamepadButton::RightShoulder},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, GamepadButton::LeftStick},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GamepadButton::RightStick},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadButton::DPadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadButton::DPadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::DPadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadButton::DPadRight},
    };
    for (const Pair& p : table) {
        if (p.sdl == sdlButton) {
            return p.button;
        }
    }
    return std::nullopt;
}

// SDL takes a C string, so text after an embedded NUL is not passed on.
void setSystemClipboardText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

// SDL hands over a buffer the caller must release with SDL_free, so the text is copied first. A
// null result reads as empty text.
std::string systemClipboardText() {
    char* raw = SDL_GetClipboardText();
    std::string text = raw != nullptr ? raw : "";
    SDL_free(raw);
    return text;
}

// Letters and digits are mapped by offset, which needs KeyCode to keep A to Z and Alpha0 to Alpha9
// consecutive in the same order as SDL. For example SDLK_c is 2 past SDLK_a and gives KeyCode::A +
// 2.
KeyCode keyFromSdlKeycode(int32_t sdlKeycode) {
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sdlKeycode - SDLK_a));
    }
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sdlKeycode - SDLK_0));
    }
    // These keys have no common offset and are matched singly. The keypad's Enter counts as
    // Return, while the right Shift and right Control have no case and give None.
    switch (sdlKeycode) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        default:
            return KeyCode::None;
    }
}

// Everything behind the window. The device's present callback and Screen's full-screen handler
// both hold a raw pointer to this object, so it must stay at one heap address and outlive both.
struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Kept after creation so that a context made later gets the same swap interval.
    bool vsync = true;
    // Set by handle and cleared by takeContextLoss; the context is not rebuilt in the middle of
    // event handling.
    bool contextLost = false;
    std::unique_ptr<RenderDevice> device;
    // The drawable in pixels, the unit that Screen, the device and queued pointer positions use.
    int drawableWidth = 0;
    int drawableHeight = 0;
    // The window in points, which pointer events use.
    int windowWidth = 1;
    // Starts at 1, like the width, as both are divisors in toPixels.
    int windowHeight = 1;
    // Makes the first refreshSize write its log line even though makeContext has already stored
    // the same size.
    bool sizeLogged = false;
    // The performance-counter time the last frame was due or shown; 0 means no frame has been
    // presented yet.
    uint64_t lastPresent = 0;
    // SDL finger ids are large and arbitrary; the engine's are small, reused once lifted.
    std::map<SDL_FingerID, int> fingers;

    // The order matters: Screen first gives up the handler that points here, then the device goes
    // while its context still exists, then the context, and the window last.
    ~Impl() {
        Screen::setDesktopWindow(false);
        device.reset();
        // A lost window has nothing left to destroy on the server (or no server).
        if (x11WindowLost()) {
            return;
        }
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            unwatchX11Window();
            SDL_DestroyWindow(window);
        }
        // SDL video and its GL library stay up for the process: unloading terminates EGL, which
        // unloads the driver, and the driver leaks what it allocated (as in HeadlessContext).
    }

    // A GL context on the window, current, and the device drawing with it.
    bool makeContext(std::string* error) {
        // Used for the first context and for each replacement. The context must be current before
        // the swap interval is set, since the interval applies to the current context, and before
        // the device is made. On failure the context may stay set; dropContext or the destructor
        // deletes it.
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            *error = "no OpenGL ES 3.0 context";
            return false;
        }
        if (SDL_GL_MakeCurrent(window, context) != 0) {
            *error = "cannot make the OpenGL ES context current";
            return false;
        }
        // A refused swap interval only costs a warning; the frame cap in swapAndPace works without
        // it.
        if (vsync && SDL_GL_SetSwapInterval(1) != 0) {
            Log::engineWarning(std::string("no vsync: ") + SDL_GetError());
        } else if (!vsync) {
            SDL_GL_SetSwapInterval(0);
        }
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
        // The callback captures this object, so the device must not outlive it; both the
        // destructor and dropContext reset the device first.
        device = makeGlDevice(drawableWidth, drawableHeight, false, [this] { swapAndPace(); });
        return true;
    }

    // The device is released while its context is still there, then the context is unbound and
    // deleted. The window stays open for the next makeContext. With no context only the device is
    // reset, so a repeated call does no harm.
    void dropContext() {
        device.reset();
        if (context != nullptr) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
            context = nullptr;
        }
    }

    // Brings the stored sizes, Screen and the device into line with the real window. It runs at
    // creation, on SDL's size events and right after a full-screen switch.
    void refreshSize() {
        int w = 0;
        int h = 0;
        // On X11 points are pixels; the server's figure is the one the pointer and EGL see.
        if (x11WindowSize(&w, &h)) {
            windowWidth = w;
            windowHeight = h;
        } else {
            // Pixels and points are asked for separately here, because they differ on a
            // high-density display.
            SDL_GL_GetDrawableSize(window, &w, &h);
            SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        }
        if (w != drawableWidth || h != drawableHeight || !sizeLogged) {
            Log::engineInfo("window size: " + std::to_string(w) + "x" + std::to_string(h));
            sizeLogged = true;
        }
        drawableWidth = w;
        drawableHeight = h;
        Screen::setSize(drawableWidth, drawableHeight);
        // The device can be absent after a failed recreateContext while size events still arrive.
        if (device) {
            device->resizeScreen(drawableWidth, drawableHeight);
        }
    }

    // Window coordinates (points) to drawable pixels, for high-density displays.
    Vector2 toPixels(float x, float y) const {
        // With a window 1280 points wide and a drawable of 2560 pixels, x = 100 becomes 100 * 2560
        // / 1280 = 200. The divisor is held to at least 1 so a zero-sized window cannot divide by
        // zero.
        return {
            x * static_cast<float>(drawableWidth) / static_cast<float>(std::max(windowWidth, 1)),
            y * static_cast<float>(drawableHeight) / static_cast<float>(std::max(windowHeight, 1))};
    }

    // Looks up the engine's id for an SDL finger. Only a finger going down may allocate one; a
    // move or lift of an unknown finger gets -1 and is dropped by handle.
    int fingerId(SDL_FingerID id, bool allocate) {
        if (auto it = fingers.find(id); it != fingers.end()) {
            return it->second;
        }
        if (!allocate) {
            return -1;
        }
        // Takes the smallest id not in use. With fingers 0, 1 and 2 down and 1 lifted, the next
        // touch gets 1 again.
        int next = 0;
        while (std::any_of(fingers.begin(), fingers.end(),
                           [&](const auto& f) { return f.second == next; })) {
            ++next;
        }
        fingers[id] = next;
        return next;
    }

    // Shows the frame, then waits until one frame interval after the previous due time. A target
    // of 0 or less, or the first frame, skips the wait and only records the time.
    void swapAndPace() {
        if (x11WindowLost()) {
            return;
        }
        SDL_GL_SwapWindow(window);
        int fps = Application::targetFrameRate();
        uint64_t frequency = SDL_GetPerformanceFrequency();
        if (fps > 0 && lastPresent != 0) {
            // Both times are in counter ticks: at a frequency of 1,000,000,000 and 60 fps the
            // interval is 16,666,666 ticks.
            uint64_t due = lastPresent + frequency / static_cast<uint64_t>(fps);
            uint64_t now = SDL_GetPerformanceCounter();
            // Sleep most of the wait, then spin the last millisecond for an even pace.
            while (now < due) {
                // The division truncates: with 10.6 ms left this is 10 and the delay is 9. At 1 or
                // 0 the loop only rereads the counter, because SDL_Delay may oversleep.
                uint64_t leftMs = (due - now) * 1000 / frequency;
                if (leftMs > 1) {
                    SDL_Delay(static_cast<uint32_t>(leftMs - 1));
                }
                now = SDL_GetPerformanceCounter();
            }
            // A frame less than one interval late keeps the due time, so the next wait is shorter
            // and the average rate holds. At a 16 ms interval, 5 ms late stores the due time, but
            // 40 ms late stores now, so a long stall is not followed by a burst of unpaced frames.
            lastPresent = due + frequency / static_cast<uint64_t>(fps) < now ? now : due;
        } else {
            lastPresent = SDL_GetPerformanceCounter();
        }
    }

    // Translates one SDL event. Input is only queued here, while quit, lifecycle and size events
    // call the engine directly.
    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                Application::quit();
                break;
            case SDL_APP_LOWMEMORY:
                Application::lowMemory();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                Lifecycle::enterBackground();
                break;
            case SDL_RENDER_DEVICE_RESET:
                // The system took the GL context (a phone's, while in the background).
                contextLost = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                Lifecycle::enterForeground();
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // Opened controllers report their buttons; SDL closes them on removal.
                SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // The pad's Back is queued twice, as its own button here and as Escape below.
                if (auto button = gamepadButtonFromSdl(e.cbutton.button)) {
                    Input::queueGamepadButton(*button, e.type == SDL_CONTROLLERBUTTONDOWN);
                }
                // The pad's Back is the device's back key, as on a phone.
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
                    Input::queueKey(KeyCode::Escape, e.type == SDL_CONTROLLERBUTTONDOWN);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    refreshSize();
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    Application::quit();
                } else if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                    publishDisplayModes(window);
                } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                           e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                    // A desktop's minimised window is a phone's app in the background.
                    Lifecycle::enterBackground();
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                           e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
                           e.window.event == SDL_WINDOWEVENT_SHOWN) {
                    Lifecycle::enterForeground();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // F11 is the desktop's own full-screen switch, not a game key.
                if (e.key.keysym.sym == SDLK_F11) {
                    // Repeats are ignored so that holding F11 switches once. The release is
                    // swallowed too, so the game sees neither half of the key.
                    if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
                        Screen::setFullScreen(!Screen::fullScreen());
                    }
                    break;
                }
                // Only real presses and releases are queued; the system's auto-repeat is dropped.
                if (e.key.repeat == 0) {
                    KeyCode key = keyFromSdlKeycode(e.key.keysym.sym);
                    if (key != KeyCode::None) {
                        Input::queueKey(key, e.type == SDL_KEYDOWN);
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion that SDL makes up from a touch is skipped, as the finger events already
                // carry it.
                if (e.motion.which == SDL_TOUCH_MOUSEID) {
                    break;
                }
                Input::queueMouseMove(
                    toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // A touch arrives as finger events too; its mouse copy would press twice.
                if (e.button.which == SDL_TOUCH_MOUSEID) {
                    break;
                }
                // Engine buttons: 0 left, 1 right, 2 middle.
                int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                             : e.button.button == SDL_BUTTON_RIGHT  ? 1
                             : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
                // Extra buttons, such as the side ones, map to -1 and are dropped.
                if (button >= 0) {
                    Input::queueMouseButton(
                        button, e.type == SDL_MOUSEBUTTONDOWN,
                        toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                }
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are 0..1 across the window.
                Vector2 position(e.tfinger.x * static_cast<float>(drawableWidth),
                                 e.tfinger.y * static_cast<float>(drawableHeight));
                // Only the down event may add a finger to the table.
                int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) {
                    break;
                }
                TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
                Input::queueTouch(id, phase, position);
                // The id is freed only after Ended is queued, so the lift carries the same id as
                // its Began.
                if (e.type == SDL_FINGERUP) {
                    fingers.erase(e.tfinger.fingerId);
                }
                break;
            }
            default:
                break;
        }
    }

    // The window's own mode; sizes the game sets never reach it (see Screen).
    void setFullScreen(bool fullScreen) {
        // The desktop variant covers the screen at the desktop's own mode instead of changing the
        // display mode; 0 returns to a plain window.
        if (SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::engineWarning(std::string("cannot switch full screen: ") + SDL_GetError());
        }
        Log::engineInfo(std::string("window full screen: ") + (fullScreen ? "on" : "off"));
        // Updates the sizes at once, without waiting for SDL's size event.
        refreshSize();
    }
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because the header only declares Impl, and unique_ptr needs the full type to delete
// it.
SdlWindow::~SdlWindow() = default;

// Each step relies on the one before: the hints must precede video start-up, and the GL attributes
// must precede the window. On failure the message is built before the local Impl is destroyed, so
// SDL's error text is read ahead of the teardown.
std::unique_ptr<SdlWindow> SdlWindow::create(const Options& options, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlWindow> {
        if (error != nullptr) {
            *error = what + ": " + SDL_GetError();
        }
        return nullptr;
    };
    // EGL for the ES context on X11 too: the device calls libGLESv2 directly.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("SDL video unavailable");
    }
    // Without a controller subsystem the window still plays with keys and touches.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    auto impl = std::make_unique<Impl>();
    // SDL picks the window's pixel format from these attributes, so setting them after
    // SDL_CreateWindow would not change this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // SDL unloads the GL ES library (picked by the attributes above) with the last window; a
    // load of our own keeps it for the process.
    static bool libraryHeld = false;
    // Loads are counted by SDL, so one extra load that is never paired with an unload is enough.
    // The static flag stops later windows from adding more.
    if (!libraryHeld) {
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            return fail("no OpenGL ES library");
        }
        libraryHeld = true;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (impl->window == nullptr) {
        return fail("cannot open a window");
    }
    // The watch starts before refreshSize, which asks it for the server's window size.
    watchX11Window(impl->window);
    impl->vsync = options.vsync;
    std::string why;
    if (!impl->makeContext(&why)) {
        return fail(why);
    }
    // Moving the unique_ptr below does not move the Impl, so this pointer stays valid until ~Impl
    // takes the handler back.
    Impl* raw = impl.get();
    Screen::setDesktopWindow(true, options.fullScreen,
                             [raw](bool fullScreen) { raw->setFullScreen(fullScreen); });
    impl->refreshSize();
    publishDisplayModes(impl->window);
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
}

// Fetch this again after recreateContext: the old device is destroyed there, and after a failure
// there is none to refer to.
RenderDevice& SdlWindow::device() {
    return *impl_->device;
}

// The old context is gone before the new one is tried, so a failure cannot fall back to it. The
// Impl, its window and its vsync choice carry over.
bool SdlWindow::recreateContext(std::string* error) {
    impl_->dropContext();
    std::string why;
    if (!impl_->makeContext(&why)) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    return true;
}

// Reads and clears the flag in one step, so several losses before a call are reported once.
bool SdlWindow::takeContextLoss() {
    return std::exchange(impl_->contextLost, false);
}

void SdlWindow::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        impl_->handle(event);
    }
}

// The wait removes the event it returns from the queue, so it is handled here before pollEvents
// drains the rest in order. After a timeout there is no event to handle.
void SdlWindow::waitEvents(int timeoutMs) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
        impl_->handle(event);
    }
    pollEvents();
}

int SdlWindow::width() const {
    return impl_->drawableWidth;
}

int SdlWindow::height() const {
    return impl_->drawableHeight;
}

// Keeps SDL's order and drops repeats, since modes that differ only in pixel format compare equal
// here. An unknown display gives an empty list.
std::vector<DisplayMode> SdlWindow::displayModes() const {
    std::vector<DisplayMode> modes;
    int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (display < 0) {
        return modes;
    }
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0) {
            DisplayMode m{mode.w, mode.h, mode.refresh_rate};
            if (std::find(modes.begin(), modes.end(), m) == modes.end()) {
                modes.push_back(m);
            }
        }
    }
    return modes;
}

}  // namespace engine

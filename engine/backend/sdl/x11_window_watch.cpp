#include "engine/backend/sdl/x11_window_watch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace engine {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Xlib's handlers are process-wide C callbacks, so what they watch is too.
struct Watch {
    Display* display = nullptr;
    Window window = 0;
    bool lost = false;
    XErrorHandler previous = nullptr;
};
Watch watch;

void windowLost(const char* why) {
    if (!watch.lost) {
        watch.lost = true;
        Log::engineWarning(std::string("window lost (") + why + "); quitting");
    }
    Application::quit();
}

// Errors naming the game's window mean it was destroyed from outside; the rest go on to the
// handler SDL (or Xlib) installed.
int onXError(Display* display, XErrorEvent* e) {
    if (watch.display == display && e->resourceid == watch.window &&
        (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        windowLost("destroyed");
        return 0;
    }
    return watch.previous != nullptr ? watch.previous(display, e) : 0;
}

// The connection is gone (client killed, server ended); Xlib would print and exit here.
int onXIOError(Display*) {
    windowLost("display connection closed");
    return 0;
}

// Returning keeps the process running; Xlib marks the display dead and stops talking to it.
void onXIOErrorExit(Display*, void*) {
    windowLost("display connection closed");
}

}  // namespace

void watchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XErrorHandler previous = XSetErrorHandler(onXError);
    watch = {info.info.x11.display, info.info.x11.window, false,
             previous != onXError ? previous : watch.previous};
    XSetIOErrorHandler(onXIOError);
    XSetIOErrorExitHandler(watch.display, onXIOErrorExit, nullptr);
}

bool x11WindowLost() {
    return watch.lost;
}

bool x11WindowSize(int* width, int* height) {
    XWindowAttributes a;
    if (watch.display == nullptr || watch.lost ||
        XGetWindowAttributes(watch.display, watch.window, &a) == 0) {
        return false;
    }
    *width = a.width;
    *height = a.height;
    return true;
}

void unwatchX11Window() {
    // Teardown of a lost window still names it; those errors stay quiet.
    if (watch.display != nullptr && !watch.lost) {
        XSetErrorHandler(watch.previous);
        watch = {};
    }
}

#else

void watchX11Window(SDL_Window*) {}
bool x11WindowLost() {
    return false;
}

bool x11WindowSize(int*, int*) {
    return false;
}

void unwatchX11Window() {}

#endif

}  // namespace engine

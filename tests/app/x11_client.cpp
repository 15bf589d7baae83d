/*
 * Opens a short-lived X connection for each call, to probe a server or to ask a window to close. A
 * display that cannot be opened gives false.
 */
#include "tests/app/x11_client.h"

#include <X11/Xlib.h>

namespace testing_support {

bool displayAnswers(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        return false;
    }
    XCloseDisplay(d);
    return true;
}

bool requestClose(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        return false;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // Nonzero means only that the event could be encoded for sending, not that the window received
    // it.
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

}  // namespace testing_support

#pragma once

#include <string>

// Small X client calls for the window tests, kept apart from engine headers (Xlib's macros
// clash with engine names).
namespace testing_support {

// True when an X server answers on `display`.
bool displayAnswers(const std::string& display);

// Sends what a window manager's close button sends: WM_DELETE_WINDOW.
bool requestClose(const std::string& display, unsigned long window);

}  // namespace testing_support

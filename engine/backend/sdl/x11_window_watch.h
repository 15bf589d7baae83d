#pragma once

struct SDL_Window;

namespace engine {

// Xlib ends the process with status 1 when the X server loses the game's window (destroyed or
// its client killed from outside) or goes away. This turns those into Application::quit(), so
// the frame loop ends as on a close request and the store is committed. Does nothing off X11.
void watchX11Window(SDL_Window* window);
// Before the window is destroyed: later errors on it are SDL's own teardown.
void unwatchX11Window();
// True once the window or the display is gone: nothing may be drawn to or destroyed on it any
// more (a swap on a dead connection never returns).
bool x11WindowLost();
// The window's size as the X server has it. SDL's own figure is what it asked for, which a
// server without a window manager never grants for full screen. False off X11 or when lost.
bool x11WindowSize(int* width, int* height);

}  // namespace engine

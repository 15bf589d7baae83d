#pragma once

#include <functional>
#include <memory>

#include "engine/render/device/render_device.h"

namespace engine {

// The OpenGL ES 3.0 device, drawing with the context current on the calling thread (made by the
// EGL or SDL back end, which must outlive the device). With `offscreenScreen` the screen
// (target 0) is a framebuffer object of the screen size, for headless runs; otherwise it is the
// window's default framebuffer and present() calls `swapBuffers`.
std::unique_ptr<RenderDevice> makeGlDevice(int screenWidth, int screenHeight, bool offscreenScreen,
                                           std::function<void()> swapBuffers = {});

}  // namespace engine

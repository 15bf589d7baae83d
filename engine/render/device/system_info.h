#pragma once

#include <string>

#include "engine/render/device/render_device.h"

namespace engine {

// What the running device is, for settings screens and logs (from RenderDevice::current()).
class SystemInfo {
public:
    // Null when no device is set.
    static GraphicsDeviceType graphicsDeviceType();
    static std::string graphicsDeviceName();
    static std::string deviceName();
    static int maxUniformBlockMatrices();
};

}  // namespace engine

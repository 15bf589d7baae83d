/*
 * Keeps the current device in the engine's context, derives size bounds from device limits and
 * numbers the devices. Setting a device passes its screen bound on in the same call, so the two
 * change together.
 */
#include "engine/render/render_device.h"

#include <algorithm>
#include <atomic>

#include "engine/core/application.h"
#include "engine/core/context.h"

namespace engine {
namespace {
// Held by the engine's context.
struct CurrentDevice {
    RenderDevice* value = nullptr;
};
// Returns a reference, so the same access serves reading and setting.
RenderDevice*& currentDevice() {
    return Context::current().state<CurrentDevice>().value;
}
}  // namespace

RenderDevice* RenderDevice::current() {
    return currentDevice();
}

void RenderDevice::setCurrent(RenderDevice* device) {
    currentDevice() = device;
    Screen::setSizeLimit(device != nullptr ? device->limits().maxScreenSide() : 0);
}

int DeviceLimits::maxTargetSide(bool cube, bool depthBuffer) const {
    const int colour = cube ? maxCubeMapSize : maxTextureSize;
    // Both attachments must fit: 4096 for colour and 2048 for depth allow 2048.
    return depthBuffer ? std::min(colour, maxRenderbufferSize) : colour;
}

int DeviceLimits::maxScreenSide() const {
    return std::min({maxTextureSize, maxRenderbufferSize, maxViewportWidth, maxViewportHeight});
}

RenderDevice* RenderDevice::currentIf(uint64_t serial) {
    return currentDevice() != nullptr && currentDevice()->serial() == serial ? currentDevice()
                                                                             : nullptr;
}

uint64_t RenderDevice::nextSerial() {
    // Counting starts at 1, so no device gets serial 0.
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace engine

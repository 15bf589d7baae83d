/*
 * Tracks the process's current device, without owning it, and numbers devices so that stale
 * handles can be recognised.
 */
#include "engine/render/render_device.h"

#include <atomic>

namespace engine {
namespace {
RenderDevice* currentDevice = nullptr;
}

RenderDevice* RenderDevice::current() {
    return currentDevice;
}

void RenderDevice::setCurrent(RenderDevice* device) {
    currentDevice = device;
}

RenderDevice* RenderDevice::currentIf(uint64_t serial) {
    return currentDevice != nullptr && currentDevice->serial() == serial ? currentDevice : nullptr;
}

uint64_t RenderDevice::nextSerial() {
    // Starts at 1, so serial 0 matches no device.
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace engine

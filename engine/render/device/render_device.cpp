#include "engine/render/device/render_device.h"

#include "engine/core/application.h"

namespace engine {

// Only a RenderDevice is ever made the current uploader, so the one pointer serves both.
RenderDevice* RenderDevice::current() {
    return static_cast<RenderDevice*>(GpuUploader::current());
}

void RenderDevice::setCurrent(RenderDevice* device) {
    GpuUploader::setCurrent(device);
    Screen::setSizeLimit(device != nullptr ? device->limits().maxScreenSide() : 0);
}

RenderDevice* RenderDevice::currentIf(uint64_t serial) {
    return static_cast<RenderDevice*>(GpuUploader::currentIf(serial));
}

}  // namespace engine

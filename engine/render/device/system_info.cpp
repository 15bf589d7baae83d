/*
 * Answers questions about the current render device by looking it up afresh on each call, with
 * fixed answers (the Null type, "Null" or 0) while none is set, so callers need no check.
 */
#include "engine/render/device/system_info.h"

namespace engine {

GraphicsDeviceType SystemInfo::graphicsDeviceType() {
    const RenderDevice* d = RenderDevice::current();
    return d != nullptr ? d->type() : GraphicsDeviceType::Null;
}

std::string SystemInfo::graphicsDeviceName() {
    const RenderDevice* d = RenderDevice::current();
    return d != nullptr ? d->name() : "Null";
}

std::string SystemInfo::deviceName() {
    const RenderDevice* d = RenderDevice::current();
    return d != nullptr ? d->deviceName() : "Null";
}

int SystemInfo::maxUniformBlockMatrices() {
    const RenderDevice* d = RenderDevice::current();
    return d != nullptr ? d->maxUniformBlockMatrices() : 0;
}

}  // namespace engine

/*
 * Keeps the pointer to the device that assets upload to, one per engine Context, and tells whether
 * a stored serial still names that device. Serials count up from 1 across the process, which
 * leaves 0 free to mean no device.
 */
#include "engine/render/assets/gpu_uploader.h"

#include <algorithm>
#include <atomic>

#include "engine/core/context.h"

namespace engine {
namespace {
// Held by the engine's context.
struct CurrentUploader {
    GpuUploader* value = nullptr;
};
GpuUploader*& currentUploader() {
    return Context::current().state<CurrentUploader>().value;
}
}  // namespace

int DeviceLimits::maxTargetSide(bool cube, bool depthBuffer) const {
    const int colour = cube ? maxCubeMapSize : maxTextureSize;
    // With 4096 textures and 2048 renderbuffers, a target with depth is held to 2048.
    return depthBuffer ? std::min(colour, maxRenderbufferSize) : colour;
}

int DeviceLimits::maxScreenSide() const {
    return std::min({maxTextureSize, maxRenderbufferSize, maxViewportWidth, maxViewportHeight});
}

GpuUploader* GpuUploader::current() {
    return currentUploader();
}

GpuUploader* GpuUploader::currentIf(uint64_t serial) {
    GpuUploader* uploader = currentUploader();
    return uploader != nullptr && uploader->serial() == serial ? uploader : nullptr;
}

bool GpuUploader::isGone(uint64_t serial) {
    const GpuUploader* uploader = currentUploader();
    // Stored serial 5 with device 7 current gives true.
    return serial != 0 && uploader != nullptr && uploader->serial() != serial;
}

void GpuUploader::setCurrent(GpuUploader* uploader) {
    currentUploader() = uploader;
}

uint64_t GpuUploader::nextSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace engine

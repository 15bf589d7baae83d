#include "engine/render/assets/gpu_uploader.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {
GpuUploader* currentUploader = nullptr;
}

int DeviceLimits::maxTargetSide(bool cube, bool depthBuffer) const {
    const int colour = cube ? maxCubeMapSize : maxTextureSize;
    return depthBuffer ? std::min(colour, maxRenderbufferSize) : colour;
}

int DeviceLimits::maxScreenSide() const {
    return std::min({maxTextureSize, maxRenderbufferSize, maxViewportWidth, maxViewportHeight});
}

GpuUploader* GpuUploader::current() {
    return currentUploader;
}

GpuUploader* GpuUploader::currentIf(uint64_t serial) {
    return currentUploader != nullptr && currentUploader->serial() == serial ? currentUploader
                                                                             : nullptr;
}

void GpuUploader::setCurrent(GpuUploader* uploader) {
    currentUploader = uploader;
}

uint64_t GpuUploader::nextSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace engine

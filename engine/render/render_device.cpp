#include "engine/render/render_device.h"

namespace engine {
namespace {
RenderDevice* currentDevice = nullptr;
}

RenderDevice* RenderDevice::current() { return currentDevice; }

void RenderDevice::setCurrent(RenderDevice* device) { currentDevice = device; }

}  // namespace engine

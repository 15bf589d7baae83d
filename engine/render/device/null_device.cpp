/*
 * Implements the render device interface without a GPU, so code that creates and draws resources
 * can run unchanged. Meshes, textures, targets and programs draw their handles from one counter,
 * so no two kinds share a number. Limits come from the caller of makeNullDevice and are reported
 * as given, which lets a run meet the size limits of a chosen device.
 */
#include <map>

#include "engine/render/device/render_device.h"

namespace engine {
namespace {

// No GPU work: every create hands out the next handle, render targets remember their
// description so sizes can be asked for, and drawing does nothing.
class NullDevice final : public RenderDevice {
public:
    // The base class's drawsNothing() is derived from this value.
    GraphicsDeviceType type() const override { return GraphicsDeviceType::Null; }
    std::string name() const override { return "Null"; }
    std::string deviceName() const override { return "Null"; }
    int maxUniformBlockMatrices() const override { return 256; }
    explicit NullDevice(const DeviceLimits& limits) : limits_(limits) {}
    // By default the smallest device GLES 3.0 allows, so runs without a GPU meet the limits a
    // phone has.
    DeviceLimits limits() const override { return limits_; }

    GpuHandle createMesh(const MeshUpload&) override { return next(); }
    void destroyMesh(GpuHandle) override {}

    GpuHandle createTexture(const TextureDesc&, const void*) override { return next(); }
    void updateTexture(GpuHandle, const TextureDesc&, const void*) override {}
    void destroyTexture(GpuHandle) override {}

    GpuHandle createRenderTarget(const RenderTargetDesc& desc) override {
        const GpuHandle h = next();
        targets_[h] = desc;
        return h;
    }
    // Erasing a handle that is not in the map does nothing, so destroying a target twice is
    // harmless.
    void destroyRenderTarget(GpuHandle target) override { targets_.erase(target); }

    GpuHandle createProgram(const ProgramSource&, std::string* error) override {
        // Cleared so a string reused from an earlier failure does not look like an error now.
        if (error != nullptr) {
            error->clear();
        }
        return next();
    }
    void destroyProgram(GpuHandle) override {}

    void setRenderTarget(GpuHandle target, int) override { target_ = target; }
    void setViewport(const IntRect& pixels) override { viewport_ = pixels; }
    void clear(bool, bool, const Color&) override {}
    void draw(const DrawCall&) override {}

    // False tells the caller there are no pixels; the buffer is left untouched.
    bool readScreen(int, int, std::vector<uint8_t>&) override { return false; }
    bool readRenderTarget(GpuHandle, std::vector<uint8_t>&) override { return false; }
    void resizeScreen(int width, int height) override {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    void present() override {}

private:
    // Increments before returning, so the first handle is 1. Zero stays free to mean the screen or
    // no resource.
    GpuHandle next() { return ++lastHandle_; }

    DeviceLimits limits_;
    GpuHandle lastHandle_ = 0;
    std::map<GpuHandle, RenderTargetDesc> targets_;
    GpuHandle target_ = 0;
    IntRect viewport_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

}  // namespace

std::unique_ptr<RenderDevice> makeNullDevice(const DeviceLimits& limits) {
    return std::make_unique<NullDevice>(limits);
}

}  // namespace engine

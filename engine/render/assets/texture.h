#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/assets/render_types.h"

namespace engine {

class GpuUploader;

// Anything a material can sample. Textures are shared assets held by std::shared_ptr.
class Texture {
public:
    virtual ~Texture() = default;
    std::string name;

    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;
    virtual bool isCube() const { return false; }
    // What a sampler binds: uploaded or created first when needed. 0 without a device.
    virtual GpuHandle gpuHandle() = 0;

protected:
    int width_ = 0;
    int height_ = 0;
};

// A 2D RGBA8 texture made on the CPU (procedural content) and uploaded by apply().
class Texture2D : public Texture {
public:
    Texture2D(int width, int height, bool mipmaps = false);
    ~Texture2D() override;

    // Rows bottom-up, RGBA8.
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void setPixel(int x, int y, const Color& c);
    Color getPixel(int x, int y) const;
    // Marks the pixels for upload before the next draw that samples them.
    void apply() { ++version_; }
    bool mipmaps() const { return mipmaps_; }
    GpuHandle gpuHandle() override;

    static std::shared_ptr<Texture2D> solid(const Color& c);
    static std::shared_ptr<Texture2D> white();
    static std::shared_ptr<Texture2D> black();
    static std::shared_ptr<Texture2D> flatNormal();

private:
    std::vector<uint8_t> pixels_;
    bool mipmaps_ = false;
    bool warnedPastLimit_ = false;
    uint64_t version_ = 1;
    uint64_t uploadedVersion_ = 0;
    GpuHandle gpu_ = 0;
    uint64_t gpuDevice_ = 0;
};

// Six RGBA8 faces (+x, −x, +y, −y, +z, −z), each size × size.
class Cubemap : public Texture {
public:
    explicit Cubemap(int size);
    ~Cubemap() override;
    bool isCube() const override { return true; }
    std::vector<uint8_t>& face(int i) { return faces_[static_cast<size_t>(i)]; }
    void apply() { ++version_; }
    GpuHandle gpuHandle() override;

private:
    std::vector<uint8_t> faces_[6];
    bool warnedPastLimit_ = false;
    uint64_t version_ = 1;
    uint64_t uploadedVersion_ = 0;
    GpuHandle gpu_ = 0;
    uint64_t gpuDevice_ = 0;
};

// A texture cameras and command lists draw into. A size past the device's limits is created
// smaller in the same shape: width() and height() are then what the device holds, while the
// requested size stays what its owner asked for (and compares against to see a change).
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits,
                  TextureFormat format = TextureFormat::Default);
    ~RenderTexture() override;

    int requestedWidth() const { return requestedWidth_; }
    int requestedHeight() const { return requestedHeight_; }

    int depth() const { return depthBits_; }
    TextureFormat format() const { return format_; }
    bool isPowerOfTwo = false;
    // Never saved with a scene (the engine saves nothing; kept for the flag's readers).
    unsigned hideFlags = 0;
    bool cube = false;
    bool isCube() const override { return cube; }

    // Allocates on the device now; drawing into it does so too when needed.
    bool create();
    void release();
    bool isCreated() const { return gpu_ != 0 || createdOnNull_; }
    GpuHandle gpuHandle() override;
    // True once the device that held its pixels has gone (a lost context): drawn into once, it
    // reads empty until drawn again.
    bool lostWithDevice() const;

    // Set by the pipeline after a camera or command list drew into it.
    uint64_t lastRenderedFrame = 0;

private:
    void fitToDevice(const GpuUploader& device);

    int depthBits_;
    TextureFormat format_;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    bool warnedPastLimit_ = false;
    GpuHandle gpu_ = 0;
    uint64_t gpuDevice_ = 0;
    bool createdOnNull_ = false;
};

}  // namespace engine

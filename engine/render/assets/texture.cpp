/*
 * Holds texture pixels on the CPU and makes their device copies on demand. A call to gpuHandle()
 * drops a handle whose device is gone, returns early if the current version is already uploaded,
 * and otherwise fits the size to the device's limits and creates or updates the copy. Since
 * apply() only raises a version number, edits reach the device at the next gpuHandle() call.
 * Render textures have no pixels to send and go through create() and release() instead. Each
 * object keeps the serial of the device that made its handle, so that only that device is asked to
 * destroy it.
 */
#include "engine/render/assets/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

#include "engine/core/image_size.h"
#include "engine/core/log.h"
#include "engine/render/assets/gpu_uploader.h"

namespace engine {
namespace {

uint8_t toByte(float v) {
    // Clamps first so the cast cannot wrap, then rounds to nearest: 0.5 becomes 127.5 and is
    // stored as 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

size_t byteCount(int width, int height) {
    // Widened before multiplying, since the product can pass the range of int: 20000 x 30000
    // texels need 2,400,000,000 bytes.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

// A handle made by an earlier device of this process went with that device: upload again.
bool madeElsewhere(GpuHandle handle, uint64_t madeBy) {
    return handle != 0 && GpuUploader::isGone(madeBy);
}

// A shared texture lives for the whole process: destroying it at exit could reach a device that
// is already gone, so it is held by a pointer that is never freed.
std::shared_ptr<Texture2D> makeSolid(const Color& c, const char* name) {
    auto t = std::make_shared<Texture2D>(1, 1);
    t->name = name;
    t->setPixel(0, 0, c);
    t->apply();
    return t;
}

// The size to create on the device for an image of `width` x `height`; past `limit` it shrinks in
// the same shape, with one warning per object however often it is created again.
ImageSize fitOnce(const char* kind, const std::string& name, int width, int height, int limit,
                  bool& warned) {
    const ImageSize fitted = fitWithinLimit(width, height, limit);
    if ((fitted.width != width || fitted.height != height) && !warned) {
        warned = true;
        Log::engineWarning(std::string(kind) + " \"" + name + "\" " + std::to_string(width) + "x" +
                           std::to_string(height) + " is past the device's limit " +
                           std::to_string(limit) + "; created " + std::to_string(fitted.width) +
                           "x" + std::to_string(fitted.height));
    }
    return fitted;
}

// Nearest-texel copy of RGBA8 rows at a smaller size, appended to `out`.
void appendShrunk(const uint8_t* pixels, int width, int height, ImageSize to,
                  std::vector<uint8_t>& out) {
    for (int y = 0; y < to.height; ++y) {
        // The 64-bit product avoids overflow, and rounding down keeps the source row below height.
        // Shrinking 4 rows to 2 reads rows 0 and 2.
        const size_t sy = static_cast<size_t>(int64_t{y} * height / to.height);
        for (int x = 0; x < to.width; ++x) {
            const size_t sx = static_cast<size_t>(int64_t{x} * width / to.width);
            const uint8_t* p = pixels + (sy * static_cast<size_t>(width) + sx) * 4;
            out.insert(out.end(), p, p + 4);
        }
    }
}

}  // namespace

// ---- Texture2D ----

Texture2D::Texture2D(int width, int height, bool mipmaps) : mipmaps_(mipmaps) {
    // Negative sizes become 0, which leaves an empty pixel buffer. Other textures start as
    // transparent black.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(byteCount(width_, height_), 0);
}

Texture2D::~Texture2D() {
    if (gpu_ != 0) {
        // A handle means nothing to another device, so nothing is destroyed unless its maker is
        // still the current one.
        if (GpuUploader* device = GpuUploader::currentIf(gpuDevice_)) {
            device->destroyTexture(gpu_);
        }
    }
}

void Texture2D::setPixel(int x, int y, const Color& c) {
    // Writes outside the image are dropped. The buffer size is checked too, because pixels() lets
    // callers resize the vector.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ ||
        pixels_.size() < byteCount(width_, height_)) {
        return;
    }
    uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

Color Texture2D::getPixel(int x, int y) const {
    if (width_ == 0 || height_ == 0 || pixels_.size() < byteCount(width_, height_)) {
        return {};
    }
    // Unlike setPixel, reading outside the image gives the nearest edge texel: x = -3 reads column
    // 0.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

GpuHandle Texture2D::gpuHandle() {
    GpuUploader* device = GpuUploader::current();
    // Nothing is marked as uploaded here, so the upload still happens once a device exists.
    if (device == nullptr) {
        return 0;
    }
    if (madeElsewhere(gpu_, gpuDevice_)) {
        gpu_ = 0;
    }
    // Versions start at 1 against 0 uploaded, so a new texture uploads even without apply(). A
    // dropped handle forces a new upload although the versions match.
    if (gpu_ != 0 && uploadedVersion_ == version_) {
        return gpu_;
    }
    // Only the device copy shrinks; width_, height_ and the pixels keep their full size, so
    // getPixel and setPixel are unaffected.
    const ImageSize fitted = fitOnce("texture", name, width_, height_,
                                     device->limits().maxTextureSize, warnedPastLimit_);
    TextureDesc desc;
    desc.width = fitted.width;
    desc.height = fitted.height;
    desc.format = TextureFormat::ARGB32;
    desc.filter = filterMode;
    desc.wrap = wrapMode;
    desc.mipmaps = mipmaps_;
    const void* data = pixels_.data();
    // Declared outside the branch because data may point into it until the device call below has
    // returned.
    std::vector<uint8_t> shrunk;
    // A buffer of the wrong size is never handed over, as the device would read by the described
    // size and could run past its end.
    if (pixels_.size() != byteCount(width_, height_)) {
        Log::engineError("texture \"" + name + "\": " + std::to_string(pixels_.size()) +
                         " bytes of pixels for " + std::to_string(width_) + "x" +
                         std::to_string(height_) + "; uploaded uninitialised");
        data = nullptr;
    } else if (fitted.width != width_ || fitted.height != height_) {
        appendShrunk(pixels_.data(), width_, height_, fitted, shrunk);
        data = shrunk.data();
    }
    // An existing handle is updated in place, so its number stays the same across edits.
    if (gpu_ == 0) {
        gpu_ = device->createTexture(desc, data);
    } else {
        device->updateTexture(gpu_, desc, data);
    }
    gpuDevice_ = device->serial();
    uploadedVersion_ = version_;
    return gpu_;
}

std::shared_ptr<Texture2D> Texture2D::solid(const Color& c) {
    // One texture per RGBA8 colour, shared like the named ones.
    static auto* cache = new std::map<uint32_t, std::shared_ptr<Texture2D>>();
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The key uses the stored bytes, so colours that round alike share one texture; opaque red is
    // 0xFF0000FF.
    const uint32_t key = (uint32_t{toByte(c.r)} << 24) | (uint32_t{toByte(c.g)} << 16) |
                         (uint32_t{toByte(c.b)} << 8) | uint32_t{toByte(c.a)};
    // A new key starts as a null pointer and is filled once. Later callers get the same object, so
    // changing its pixels changes it for all of them.
    auto& slot = (*cache)[key];
    if (!slot) {
        slot = makeSolid(c, "solid");
    }
    return slot;
}

std::shared_ptr<Texture2D> Texture2D::white() {
    static auto* t = new std::shared_ptr<Texture2D>(makeSolid({1, 1, 1, 1}, "white"));
    return *t;
}

std::shared_ptr<Texture2D> Texture2D::black() {
    static auto* t = new std::shared_ptr<Texture2D>(makeSolid({0, 0, 0, 1}, "black"));
    return *t;
}

std::shared_ptr<Texture2D> Texture2D::flatNormal() {
    // A tangent-space normal of (0, 0, 1) encoded as 0.5 + 0.5 n.
    static auto* t = new std::shared_ptr<Texture2D>(makeSolid({0.5f, 0.5f, 1, 1}, "bump"));
    return *t;
}

// ---- Cubemap ----

Cubemap::Cubemap(int size) {
    width_ = std::max(size, 0);
    height_ = width_;
    for (auto& f : faces_) {
        f.assign(byteCount(width_, width_), 0);
    }
}

Cubemap::~Cubemap() {
    if (gpu_ != 0) {
        if (GpuUploader* device = GpuUploader::currentIf(gpuDevice_)) {
            device->destroyTexture(gpu_);
        }
    }
}

GpuHandle Cubemap::gpuHandle() {
    GpuUploader* device = GpuUploader::current();
    if (device == nullptr) {
        return 0;
    }
    if (madeElsewhere(gpu_, gpuDevice_)) {
        gpu_ = 0;
    }
    if (gpu_ != 0 && uploadedVersion_ == version_) {
        return gpu_;
    }
    const ImageSize fitted =
        fitOnce("cubemap", name, width_, width_, device->limits().maxCubeMapSize, warnedPastLimit_);
    TextureDesc desc;
    desc.width = fitted.width;
    desc.height = fitted.width;
    desc.format = TextureFormat::ARGB32;
    desc.filter = filterMode;
    desc.wrap = wrapMode;
    desc.cube = true;
    const size_t faceBytes = byteCount(width_, width_);
    std::vector<uint8_t> all;
    all.reserve(byteCount(fitted.width, fitted.width) * 6);
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        const auto& f = faces_[i];
        // One bad face voids the whole upload: skipping it leaves the packed buffer short and
        // shifts the faces after it.
        if (f.size() != faceBytes) {
            ok = false;
        } else if (fitted.width != width_) {
            appendShrunk(f.data(), width_, width_, fitted, all);
        } else {
            all.insert(all.end(), f.begin(), f.end());
        }
    }
    if (!ok) {
        Log::engineError("cubemap \"" + name + "\": a face is not " + std::to_string(width_) + "x" +
                         std::to_string(width_) + " RGBA8; uploaded uninitialised");
    }
    const void* data = ok ? all.data() : nullptr;
    if (gpu_ == 0) {
        gpu_ = device->createTexture(desc, data);
    } else {
        device->updateTexture(gpu_, desc, data);
    }
    gpuDevice_ = device->serial();
    uploadedVersion_ = version_;
    return gpu_;
}

// ---- RenderTexture ----

RenderTexture::RenderTexture(int width, int height, int depthBits, TextureFormat format)
    : depthBits_(depthBits <= 0 ? 0 : (depthBits <= 16 ? 16 : 24)), format_(format) {
    // Depth bits were rounded up to a supported step above: 0 or less means none, 1 to 16 gives
    // 16, and more gives 24.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Kept apart because width_ and height_ may shrink when the target is created.
    requestedWidth_ = width_;
    requestedHeight_ = height_;
    // Render targets sample clamped unless told otherwise.
    wrapMode = WrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    release();
}

// Safe to repeat: an existing handle returns true at once. True can also come without a handle,
// when there is no device or it draws nothing.
bool RenderTexture::create() {
    if (madeElsewhere(gpu_, gpuDevice_)) {
        gpu_ = 0;
    }
    if (gpu_ != 0) {
        return true;
    }
    if (width_ <= 0 || height_ <= 0) {
        Log::engineError("render texture \"" + name + "\": cannot create " +
                         std::to_string(width_) + "x" + std::to_string(height_));
        return false;
    }
    GpuUploader* device = GpuUploader::current();
    if (device == nullptr) {
        // No device: a description with its size, created for every reader that asks.
        createdOnNull_ = true;
        return true;
    }
    fitToDevice(*device);
    RenderTargetDesc desc;
    desc.width = width_;
    desc.height = cube ? width_ : height_;
    desc.depthBits = depthBits_;
    desc.format = format_;
    desc.filter = filterMode;
    desc.wrap = wrapMode;
    desc.cube = cube;
    gpu_ = device->createRenderTarget(desc);
    gpuDevice_ = device->serial();
    if (gpu_ == 0) {
        if (device->drawsNothing()) {
            createdOnNull_ = true;
            return true;
        }
        Log::engineError("render texture \"" + name + "\": the device could not create " +
                         std::to_string(width_) + "x" + std::to_string(height_));
        return false;
    }
    createdOnNull_ = false;
    return true;
}

void RenderTexture::fitToDevice(const GpuUploader& device) {
    // Depth-format targets sample their depth texture; the others attach a depth renderbuffer.
    const bool renderbuffer = depthBits_ > 0 && format_ != TextureFormat::Depth;
    // Fitting starts from the requested size, not the current one, so a target shrunk for one
    // device can regain its full size on a later one with higher limits.
    const int limit = device.limits().maxTargetSide(cube, renderbuffer);
    // A cube's faces are square on its width; its height is left as asked.
    const ImageSize fitted =
        fitOnce("render texture", name, requestedWidth_, cube ? requestedWidth_ : requestedHeight_,
                limit, warnedPastLimit_);
    width_ = fitted.width;
    height_ = cube ? requestedHeight_ : fitted.height;
}

void RenderTexture::release() {
    if (gpu_ != 0) {
        // Needs gpuDevice_ to find the maker, so that field is cleared only afterwards. The next
        // gpuHandle() call creates the target again.
        if (GpuUploader* device = GpuUploader::currentIf(gpuDevice_)) {
            device->destroyRenderTarget(gpu_);
        }
        gpu_ = 0;
    }
    gpuDevice_ = 0;
    createdOnNull_ = false;
}

bool RenderTexture::lostWithDevice() const {
    // Relies on gpuDevice_ outliving a zeroed gpu_. Creating the target on a new device replaces
    // the serial, so check this before asking for the handle.
    return GpuUploader::isGone(gpuDevice_);
}

GpuHandle RenderTexture::gpuHandle() {
    if (madeElsewhere(gpu_, gpuDevice_)) {
        gpu_ = 0;
    }
    // Without a device, one successful create() is enough and is not repeated. Once a device
    // appears, it runs again to get a real handle.
    if (gpu_ == 0 && (GpuUploader::current() != nullptr || !createdOnNull_)) {
        create();
    }
    return gpu_;
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/assets/render_types.h"

namespace engine {

// What assets ask of the device that holds their GPU copies: create, update and destroy them from
// the CPU data. The render device provides it; assets know only this, so every GPU object stays
// re-creatable from its CPU source on whichever device comes next.

// The largest images a device allocates, per side in pixels (GL_MAX_TEXTURE_SIZE and friends).
// The GLES 3.0 minimums are what every phone holds; the null device reports exactly those.
struct DeviceLimits {
    static constexpr int kGles3Minimum = 2048;
    int maxTextureSize = kGles3Minimum;
    int maxCubeMapSize = kGles3Minimum;
    int maxRenderbufferSize = kGles3Minimum;
    int maxViewportWidth = kGles3Minimum;
    int maxViewportHeight = kGles3Minimum;

    // A side of a 2D render target: its colour texture and, with depth, its renderbuffer.
    int maxTargetSide(bool cube, bool depthBuffer) const;
    // A side of what the screen may be: drawn through a viewport into a target of that size.
    int maxScreenSide() const;
};

struct MeshUpload {
    // Interleaving is the device's choice; empty streams are absent.
    const std::vector<Vector3>* positions = nullptr;
    const std::vector<Vector3>* normals = nullptr;
    const std::vector<Vector4>* tangents = nullptr;
    const std::vector<Vector4>* colors = nullptr;
    const std::vector<Vector2>* uv = nullptr;
    const std::vector<Vector2>* uv2 = nullptr;
    // All sub-meshes' indices back to back; 16-bit data when format is UInt16.
    const void* indices = nullptr;
    size_t indexCount = 0;
    IndexFormat indexFormat = IndexFormat::UInt16;
};

struct TextureDesc {
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::ARGB32;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Repeat;
    bool mipmaps = false;
    bool cube = false;  // six faces of width × width
};

struct RenderTargetDesc {
    int width = 0;
    int height = 0;
    int depthBits = 16;  // 0, 16 or 24
    TextureFormat format = TextureFormat::Default;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
    bool cube = false;
};

// One program's source, already assembled (keyword #defines and #line markers included).
struct ProgramSource {
    std::string label;  // "standard.shader pass ForwardBase [FOG_ON]" for messages
    std::string vertex;
    std::string fragment;
};

struct RenderState {
    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Opaque;
    bool depthWrite = true;
    CompareFunction depthTest = CompareFunction::LessEqual;
    bool colorWrite = true;
    // Front faces are counter-clockwise unless inverted (mirrored views invert).
    bool invertWinding = false;
};

class GpuUploader {
public:
    virtual ~GpuUploader() = default;

    // Texture, target and viewport sizes past these are clamped before they reach the device.
    virtual DeviceLimits limits() const = 0;
    // True for a device that keeps no GPU objects (handles may be 0 on it).
    virtual bool drawsNothing() const = 0;

    virtual GpuHandle createMesh(const MeshUpload& mesh) = 0;
    virtual void destroyMesh(GpuHandle mesh) = 0;

    // `pixels` is RGBA8 rows bottom-up (one byte a texel for Alpha8; or null for uninitialised),
    // six faces for a cube.
    virtual GpuHandle createTexture(const TextureDesc& desc, const void* pixels) = 0;
    virtual void updateTexture(GpuHandle texture, const TextureDesc& desc, const void* pixels) = 0;
    virtual void destroyTexture(GpuHandle texture) = 0;

    // A target is a colour texture (sampled through its handle like any texture) plus depth.
    virtual GpuHandle createRenderTarget(const RenderTargetDesc& desc) = 0;
    virtual void destroyRenderTarget(GpuHandle target) = 0;

    // Null with `error` set ("standard.shader:42: 'foo' : undeclared identifier") on failure.
    virtual GpuHandle createProgram(const ProgramSource& source, std::string* error) = 0;
    virtual void destroyProgram(GpuHandle program) = 0;

    // Tells the devices of one process apart: a handle is only good on the device that made it,
    // so resources shared process-wide upload again on a later device.
    uint64_t serial() const { return serial_; }

    // Where assets upload now (the current render device), null without one.
    static GpuUploader* current();
    // The current one if it is the one of `serial`, else null.
    static GpuUploader* currentIf(uint64_t serial);
    // True when `serial` names a device that another has replaced (a lost context, an ended
    // engine): what it held went with it. False for 0 and while no device is current.
    static bool isGone(uint64_t serial);

protected:
    // Only the render device names the current uploader.
    static void setCurrent(GpuUploader* uploader);

private:
    static uint64_t nextSerial();
    const uint64_t serial_ = nextSerial();
};

}  // namespace engine

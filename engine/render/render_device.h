#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image_size.h"
#include "engine/render/render_types.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// The contract between the scene side of the renderer (cameras, renderers, materials, the frame's
// render pipeline) and a device that draws: GlDevice (OpenGL ES 3.0, engine/render/gl/) or
// NullDevice (no GPU work; sizes and descriptions only). Everything here runs on the main thread.
//
// Vertex attributes, fixed locations in every shader:
//   0 position (vec3), 1 normal (vec3), 2 tangent (vec4), 3 colour (vec4), 4 uv (vec2),
//   5 uv2 (vec2),
// named a_Position, a_Normal, a_Tangent, a_Color, a_UV, a_UV2 (bound to those locations at link;
// layout(location = N) works too).
// Missing streams read as the device's constant defaults: normal (0,1,0), tangent (1,0,0,1),
// colour (1,1,1,1), uv and uv2 (0,0).
//
// Uniforms the pipeline sets on every draw when the program declares them (names are GLSL):
//   mat4 u_Model, u_View, u_Projection, u_ViewProjection, u_ModelViewProjection;
//   mat3 u_NormalMatrix; vec3 u_CameraPosition; vec4 u_Time (t/20, t, 2t, 3t);
//   vec4 u_LightDirection (xyz: direction light travels, world), u_LightColor (rgb × intensity);
//   vec4 u_AmbientColor; vec4 u_FogColor; vec4 u_FogParams (x density, y 1 = fog on);
//   int u_PointLightCount; vec4 u_PointLightPosition[4] (w range), u_PointLightColor[4];
//   mat4 u_ShadowMatrix (world → shadow map uv/depth in 0..1); sampler2D u_ShadowMap;
//   vec4 u_ShadowParams (x strength, y bias, z 1 = shadows on, w texel size);
//   vec4 u_ScreenParams (width, height, 1/width, 1/height) of the current target;
//   vec4 u_ViewportParams (x, y, 1/width, 1/height) of the camera's pixel rectangle in it, so
//   (gl_FragCoord.xy - xy) * zw is the fragment's 0..1 place in the camera's view;
//   vec4 u_ProjectionParams (x 1 or -1 when rendering flipped, y near, z far, w 1/far).
// Material properties are set under their own names ("_MainTex", "_Color", "_meshMatrices"...);
// a texture property "_X" also sets "vec4 _X_ST" (xy scale, zw offset). Matrix arrays go through a
// uniform block named after the property, std140, `mat4 NAME[N]`.
// Clip space follows GL (depth −1..1). Rendering into a texture keeps the same orientation as
// the screen (the device flips nothing); deviceProjection() is where a device that needed a flip
// or another depth range would convert.
// ---------------------------------------------------------------------------------------------

enum class GraphicsDeviceType { OpenGLES3, Null };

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

// A uniform value by name. Pointers stay valid for the duration of the draw call.
struct UniformValue {
    enum class Kind { Float, Vec4, Mat3, Mat4, Mat4Array, Int, Texture, Vec4Array };
    const char* name = "";
    Kind kind = Kind::Float;
    const float* data = nullptr;  // Float, Vec4, Mat3, Mat4, Mat4Array, Vec4Array
    int count = 1;                // array length
    int intValue = 0;             // Int
    GpuHandle texture = 0;        // Texture: a texture or render target colour, 0 = white
    bool textureIsCube = false;
    // The name's PropertyId, which devices may index by; -1 when only the name is known.
    int id = -1;
};

struct DrawCall {
    GpuHandle program = 0;
    GpuHandle mesh = 0;
    // Range of the mesh's index buffer, in indices.
    size_t firstIndex = 0;
    size_t indexCount = 0;
    RenderState state;
    const UniformValue* uniforms = nullptr;
    size_t uniformCount = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual GraphicsDeviceType type() const = 0;
    // "OpenGL ES 3.0 Mesa 22.3.6 (llvmpipe)" or "Null".
    virtual std::string name() const = 0;
    virtual std::string deviceName() const = 0;
    // Largest matrix array a uniform block holds on this device.
    virtual int maxUniformBlockMatrices() const = 0;
    // Texture, target and viewport sizes past these are clamped before they reach the device.
    virtual DeviceLimits limits() const = 0;

    virtual GpuHandle createMesh(const MeshUpload& mesh) = 0;
    virtual void destroyMesh(GpuHandle mesh) = 0;

    // `pixels` is RGBA8 rows bottom-up (one byte a texel for Alpha8; or null for uninitialised),
    // six faces for a cube.
    virtual GpuHandle createTexture(const TextureDesc& desc, const void* pixels) = 0;
    virtual void updateTexture(GpuHandle texture, const TextureDesc& desc, const void* pixels) = 0;
    virtual void destroyTexture(GpuHandle texture) = 0;
    // Writes a rectangle of a texture's texels (rows bottom-up, in the texture's format). Devices
    // that keep no pixels ignore it.
    virtual void updateTextureRegion(GpuHandle texture, const IntRect& region, const void* pixels) {
        (void)texture;
        (void)region;
        (void)pixels;
    }

    // A target is a colour texture (sampled through its handle like any texture) plus depth.
    virtual GpuHandle createRenderTarget(const RenderTargetDesc& desc) = 0;
    virtual void destroyRenderTarget(GpuHandle target) = 0;

    // Null with `error` set ("standard.shader:42: 'foo' : undeclared identifier") on failure.
    virtual GpuHandle createProgram(const ProgramSource& source, std::string* error) = 0;
    virtual void destroyProgram(GpuHandle program) = 0;

    // 0 is the screen (the window, or headless the offscreen target). `cubeFace` 0..5 for cubes.
    virtual void setRenderTarget(GpuHandle target, int cubeFace = 0) = 0;
    // Pixels from the target's bottom-left corner, as GL counts them; clear() keeps inside it.
    virtual void setViewport(const IntRect& pixels) = 0;
    virtual void clear(bool color, bool depth, const Color& colour) = 0;
    virtual void draw(const DrawCall& call) = 0;

    // RGBA8 of the current screen contents, rows top-down; false on the null device.
    virtual bool readScreen(int width, int height, std::vector<uint8_t>& rgba) = 0;
    // RGBA8 of a render target, rows top-down.
    virtual bool readRenderTarget(GpuHandle target, std::vector<uint8_t>& rgba) = 0;
    // The screen's size changed (headless reallocates its offscreen target).
    virtual void resizeScreen(int width, int height) = 0;
    // After all cameras and overlays: show the frame (window) or finish it (headless).
    virtual void present() = 0;

    // A projection converted to what the device uses when drawing into a texture.
    virtual Matrix4x4 deviceProjection(const Matrix4x4& projection, bool renderIntoTexture) const {
        (void)renderIntoTexture;
        return projection;
    }

    // The device drawing the running game; set by the app, null before. Setting it also bounds
    // the screen sizes the game may set to what this device draws.
    static RenderDevice* current();
    static void setCurrent(RenderDevice* device);

    // Tells the devices of one process apart: a handle is only good on the device that made it,
    // so resources shared process-wide upload again on a later device.
    uint64_t serial() const { return serial_; }
    // The current device if it is the one of `serial`, else null.
    static RenderDevice* currentIf(uint64_t serial);

private:
    static uint64_t nextSerial();
    const uint64_t serial_ = nextSerial();
};

// The device of --render null: records nothing, draws nothing, hands out handles.
std::unique_ptr<RenderDevice> makeNullDevice();

}  // namespace engine

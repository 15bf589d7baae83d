#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image_size.h"
#include "engine/render/assets/gpu_uploader.h"
#include "engine/render/assets/render_types.h"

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

class RenderDevice : public GpuUploader {
public:
    virtual GraphicsDeviceType type() const = 0;
    // "OpenGL ES 3.0 Mesa 22.3.6 (llvmpipe)" or "Null".
    virtual std::string name() const = 0;
    virtual std::string deviceName() const = 0;
    // Largest matrix array a uniform block holds on this device.
    virtual int maxUniformBlockMatrices() const = 0;

    // Writes a rectangle of a texture's texels (rows bottom-up, in the texture's format). Devices
    // that keep no pixels ignore it.
    virtual void updateTextureRegion(GpuHandle texture, const IntRect& region, const void* pixels) {
        (void)texture;
        (void)region;
        (void)pixels;
    }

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

    bool drawsNothing() const override { return type() == GraphicsDeviceType::Null; }

    // The device drawing the running game; set by the app, null before. Setting it also bounds
    // the screen sizes the game may set to what this device draws, and makes it the one assets
    // upload to.
    static RenderDevice* current();
    static void setCurrent(RenderDevice* device);
    // The current device if it is the one of `serial`, else null.
    static RenderDevice* currentIf(uint64_t serial);
};

// The device of --render null: records nothing, draws nothing, hands out handles. It reports the
// GLES 3.0 minimums unless given other limits.
std::unique_ptr<RenderDevice> makeNullDevice(const DeviceLimits& limits = {});

}  // namespace engine

#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/device/render_device.h"

namespace engine {

// A sampled GL texture (2D or cube), RGBA8 (or Alpha8) from the CPU.
struct GlTexture {
    GLuint id = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureDesc desc;

    static GlTexture create(const TextureDesc& desc, const void* pixels);
    // Replaces the pixels, reallocating when the size or kind changed.
    void update(const TextureDesc& newDesc, const void* pixels);
    // A 2D texture's rectangle, inside its size.
    void updateRegion(const IntRect& region, const void* pixels);
    void destroy();
};

// What the device can render into, found once at start-up.
struct GlTargetCaps {
    bool floatColor = false;   // R32F colour attachments
    bool floatLinear = false;  // R32F filtering
};

// A render target: framebuffer object with a colour texture (or a depth texture for Depth
// targets) and an optional depth renderbuffer.
struct GlRenderTarget {
    GLuint framebuffer = 0;
    GLuint color = 0;  // the texture samplers read: colour, or depth for Depth targets
    GLuint depth = 0;  // renderbuffer
    GLenum colorTarget = GL_TEXTURE_2D;
    TextureFormat format = TextureFormat::Default;  // as allocated (after any fallback)
    int width = 0;
    int height = 0;
    int attachedFace = 0;

    // False with `error` set when the framebuffer is incomplete.
    static bool create(const RenderTargetDesc& desc, const GlTargetCaps& caps, GlRenderTarget& out,
                       std::string* error);
    // Binds the framebuffer, attaching the cube face first when it differs.
    void bind(int cubeFace);
    void destroy();
};

// Reads `height` rows from row `y` (GL counts from the bottom) of a framebuffer as RGBA8, rows
// top-down; `floatRed` reads a float buffer and spreads its red channel to grey.
void readPixelsTopDown(GLuint framebuffer, int y, int width, int height, bool floatRed,
                       std::vector<uint8_t>& rgba);

void applySampling(GLenum target, FilterMode filter, WrapMode wrap, bool mipmaps);

}  // namespace engine

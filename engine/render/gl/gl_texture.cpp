/*
 * Creates, refills and releases GL textures and render targets, and reads framebuffers back to the
 * CPU. Textures and targets are plain structs holding GL names: copying one copies the names, and
 * nothing is freed until destroy is called. Both kinds allocate their images with the texture
 * bound and then go through applySampling, which acts on whatever is bound to its target. Texture
 * and target creation leave the bindings they used at 0, so callers must bind again afterwards. A
 * GL context has to be current for all of this.
 */
#include "engine/render/gl/gl_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/log.h"

namespace engine {

// Resizes `rgba` to width × height × 4 bytes, reads in GL's bottom-up order, then flips the rows
// in place. The framebuffer stays bound for reading on return.
void readPixelsTopDown(GLuint framebuffer, int y, int width, int height, bool floatRed,
                       std::vector<uint8_t>& rgba) {
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Four bytes per pixel make every RGBA8 row a multiple of 4, and float rows are too, so GL
    // adds no padding and the buffers can be sized exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    rgba.resize(pixels * 4);
    if (floatRed) {
        // Float buffers read back as floats only.
        std::vector<float> values(pixels * 4);
        glReadPixels(0, y, width, height, GL_RGBA, GL_FLOAT, values.data());
        for (size_t i = 0; i < pixels; ++i) {
            // Clamping comes first because converting an out-of-range float to a byte is
            // undefined. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
            // 255.
            float v = std::clamp(values[i * 4], 0.0f, 1.0f);
            auto byte = static_cast<uint8_t>(v * 255.0f + 0.5f);
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = byte;
            rgba[i * 4 + 3] = 255;
        }
    } else {
        glReadPixels(0, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside inwards through one spare row. With a height of 5 it swaps 0
    // with 4 and 1 with 3, and the middle row stays where it is.
    for (int top = 0; top < height / 2; ++top) {
        uint8_t* a = rgba.data() + stride * static_cast<size_t>(top);
        uint8_t* b = rgba.data() + stride * static_cast<size_t>(height - 1 - top);
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

// The texture must already be bound to `target`. Magnification has no mipmap modes, so `mipmaps`
// alters the minifying filter alone. Pass false for a texture that has just level 0: a mipmap
// filter would make it incomplete and it would not sample properly.
void applySampling(GLenum target, FilterMode filter, WrapMode wrap, bool mipmaps) {
    GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (mipmaps) {
        min = filter == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : filter == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR_MIPMAP_LINEAR;
    }
    // Cube maps always clamp: repeat across faces shows seams.
    GLint w =
        wrap == WrapMode::Repeat && target != GL_TEXTURE_CUBE_MAP ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, w);
    if (target == GL_TEXTURE_CUBE_MAP) {
        glTexParameteri(target, GL_TEXTURE_WRAP_R, w);
    }
}

namespace {

// Alpha8 is a red texture read back as (1, 1, 1, red): samplers see what an RGBA white
// texture with the coverage in alpha gave, at a quarter of the memory.
void applyAlphaSwizzle(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_RED);
}

// Fills level 0 of the texture bound to `target`. For a cube, `pixels` holds six square faces one
// after another in GL's face order, starting at positive X. Null pixels reserve storage with
// undefined contents when allocating, and otherwise leave the images as they were.
void uploadImages(const TextureDesc& desc, GLenum target, const void* pixels, bool allocate) {
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    const bool alpha = desc.format == TextureFormat::Alpha8;
    const GLint internalFormat = alpha ? GL_R8 : GL_RGBA8;
    const GLenum format = alpha ? GL_RED : GL_RGBA;
    int faces = desc.cube ? 6 : 1;
    int height = desc.cube ? desc.width : desc.height;
    size_t faceBytes =
        static_cast<size_t>(desc.width) * static_cast<size_t>(height) * (alpha ? 1 : 4);
    // Alpha8 rows are one byte per texel, tightly packed. At a width of 5, an alignment of 4 would
    // make GL step 8 bytes per row and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alpha ? 1 : 4);
    for (int face = 0; face < faces; ++face) {
        GLenum imageTarget =
            desc.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : target;
        // A 16-texel RGBA cube has 16 × 16 × 4 = 1024 bytes per face, so face 2 starts at byte
        // 2048. Null stays null instead of becoming an offset from it.
        const uint8_t* data = bytes ? bytes + faceBytes * static_cast<size_t>(face) : nullptr;
        if (allocate) {
            glTexImage2D(imageTarget, 0, internalFormat, desc.width, height, 0, format,
                         GL_UNSIGNED_BYTE, data);
        } else if (data != nullptr) {
            glTexSubImage2D(imageTarget, 0, 0, 0, desc.width, height, format, GL_UNSIGNED_BYTE,
                            data);
        }
    }
    if (alpha) {
        applyAlphaSwizzle(target);
    }
    // The smaller levels are derived from level 0, so they are rebuilt after the faces have been
    // written, and skipped when there were no pixels to derive them from.
    if (desc.mipmaps && pixels != nullptr) {
        glGenerateMipmap(target);
    }
}

}  // namespace

// The caller owns the returned texture and must destroy it. Sampling parameters are stored in the
// texture object, so they are set here while it is bound.
GlTexture GlTexture::create(const TextureDesc& desc, const void* pixels) {
    GlTexture texture;
    texture.desc = desc;
    texture.target = desc.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &texture.id);
    glBindTexture(texture.target, texture.id);
    uploadImages(desc, texture.target, pixels, true);
    applySampling(texture.target, desc.filter, desc.wrap, desc.mipmaps);
    glBindTexture(texture.target, 0);
    return texture;
}

void GlTexture::update(const TextureDesc& newDesc, const void* pixels) {
    bool sameStorage =
        newDesc.width == desc.width && newDesc.height == desc.height && newDesc.cube == desc.cube;
    if (!sameStorage) {
        // The old texture is deleted before its replacement is made, and `id` is then assigned
        // anew. Copies of the old id held elsewhere no longer refer to this texture.
        destroy();
        *this = create(newDesc, pixels);
        return;
    }
    desc = newDesc;
    glBindTexture(target, id);
    uploadImages(desc, target, pixels, false);
    // Applied even when no pixels were passed, so an update can change filter or wrap alone.
    applySampling(target, desc.filter, desc.wrap, desc.mipmaps);
    glBindTexture(target, 0);
}

void GlTexture::updateRegion(const IntRect& region, const void* pixels) {
    const bool alpha = desc.format == TextureFormat::Alpha8;
    glBindTexture(target, id);
    // Rows in `pixels` are tightly packed at the region's width, not the texture's, so the
    // alignment follows the same rule as a full upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alpha ? 1 : 4);
    glTexSubImage2D(target, 0, region.x, region.y, region.width, region.height,
                    alpha ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(target, 0);
}

void GlTexture::destroy() {
    if (id != 0) {
        glDeleteTextures(1, &id);
    }
    id = 0;
}

// Builds into a local target and writes `out` on success alone, so a failure leaves it untouched.
// Whatever `out` held before is overwritten without being released.
bool GlRenderTarget::create(const RenderTargetDesc& desc, const GlTargetCaps& caps,
                            GlRenderTarget& out, std::string* error) {
    GlRenderTarget target;
    target.width = desc.width;
    target.height = desc.cube ? desc.width : desc.height;
    target.format = desc.format;
    // The format is replaced before the formats below are chosen, so the fallback takes the
    // ordinary RGBA8 path. The static flag limits the warning to once per process, however many
    // targets fall back.
    if (target.format == TextureFormat::RFloat && !caps.floatColor) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::engineWarning("float render targets unsupported here; using RGBA8");
        }
        target.format = TextureFormat::Default;
    }
    target.colorTarget = desc.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;

    GLenum internal = GL_RGBA8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    FilterMode filter = desc.filter;
    bool depthTexture = target.format == TextureFormat::Depth;
    if (target.format == TextureFormat::RFloat) {
        internal = GL_R32F;
        format = GL_RED;
        type = GL_FLOAT;
        // Without linear float filtering, a linear filter would make an R32F texture incomplete,
        // so sampling drops to nearest.
        if (!caps.floatLinear) {
            filter = FilterMode::Point;
        }
    } else if (depthTexture) {
        // A Depth target needs a depth image whatever was asked: 16 bits gives the 16-bit format,
        // and any other value, 0 included, gives 24.
        internal = desc.depthBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
        format = GL_DEPTH_COMPONENT;
        type = desc.depthBits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        filter = FilterMode::Point;  // depth textures are not filterable in ES 3.0
    }

    glGenTextures(1, &target.color);
    glBindTexture(target.colorTarget, target.color);
    int faces = desc.cube ? 6 : 1;
    for (int face = 0; face < faces; ++face) {
        GLenum image =
            desc.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : GL_TEXTURE_2D;
        glTexImage2D(image, 0, static_cast<GLint>(internal), target.width, target.height, 0, format,
                     type, nullptr);
    }
    applySampling(target.colorTarget, filter, desc.wrap, false);
    glBindTexture(target.colorTarget, 0);

    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Face 0 is attached first, matching the initial value of attachedFace, so a first bind to
    // face 0 has nothing to change.
    GLenum firstImage = desc.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;
    if (depthTexture) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, firstImage, target.color, 0);
        // A depth-only framebuffer has no colour image to write or read. These settings belong to
        // the framebuffer object, so bind doesn't have to repeat them.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, firstImage, target.color, 0);
        // Here 0 means no depth buffer at all; 16 gives a 16-bit one and 24 a 24-bit one. Its size
        // must match the colour image.
        if (desc.depthBits > 0) {
            glGenRenderbuffers(1, &target.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
            glRenderbufferStorage(GL_RENDERBUFFER,
                                  desc.depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                  target.width, target.height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      target.depth);
        }
    }
    // The status describes the framebuffer currently bound, so it has to be read before binding 0.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        target.destroy();
        if (error != nullptr) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04x", status);
            *error = "render target " + std::to_string(desc.width) + "x" +
                     std::to_string(desc.height) + " incomplete (status " + code + ")";
        }
        return false;
    }
    out = target;
    return true;
}

// The attached face is remembered to avoid reattaching it. A face outside 0 to 5 leaves the
// previous one in place, and a 2D target ignores the argument. The viewport isn't touched.
void GlRenderTarget::bind(int cubeFace) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (colorTarget == GL_TEXTURE_CUBE_MAP && cubeFace != attachedFace && cubeFace >= 0 &&
        cubeFace < 6) {
        GLenum attachment =
            format == TextureFormat::Depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(cubeFace),
                               color, 0);
        attachedFace = cubeFace;
    }
}

// Zeroing the names makes a second call do nothing, and lets create call this on a partly built
// target.
void GlRenderTarget::destroy() {
    if (framebuffer != 0) {
        glDeleteFramebuffers(1, &framebuffer);
    }
    if (color != 0) {
        glDeleteTextures(1, &color);
    }
    if (depth != 0) {
        glDeleteRenderbuffers(1, &depth);
    }
    framebuffer = color = depth = 0;
}

}  // namespace engine

#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <vector>

#include "engine/render/device/render_device.h"

namespace engine {

// The fixed-function state a draw asks for, cached so unchanged state costs no GL call.
class GlState {
public:
    // Puts GL in the state the cache starts from (a default RenderState).
    void reset();
    void apply(const RenderState& state);
    void setColorWrite(bool on);
    void setDepthWrite(bool on);

private:
    CullMode cull_ = CullMode::Back;
    bool frontClockwise_ = false;
    BlendMode blend_ = BlendMode::Opaque;
    bool depthWrite_ = true;
    CompareFunction depthTest_ = CompareFunction::LessEqual;
    bool colorWrite_ = true;
};

// One uniform buffer per binding point, refilled for each draw that sets a matrix array.
class GlUniformBuffers {
public:
    ~GlUniformBuffers();
    void upload(GLuint binding, GLint blockSize, const float* data, size_t bytes);
    // Binds a buffer of at least `blockSize` bytes (zeros when new) for a block the draw left
    // unset: a smaller one left there by another program's draw would be read past its end.
    void ensure(GLuint binding, GLint blockSize);

private:
    GLuint buffer(GLuint binding);
    std::vector<GLuint> buffers_;
    std::vector<GLint> sizes_;
};

}  // namespace engine

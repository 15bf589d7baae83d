/*
 * Mirrors fixed-function GL state on the CPU and issues a GL call just where a request differs
 * from the last value set. GL is never read back for the comparison, so reset() has to run with a
 * current context before the first apply(), and again after other code has changed these states
 * directly. The uniform buffers follow a similar idea: names appear on demand per binding point,
 * and a recorded size tells ensure() whether the storage can be reused.
 */
#include "engine/render/gl/gl_state.h"

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

GLenum depthFunc(CompareFunction f) {
    switch (f) {
        case CompareFunction::Less:
            return GL_LESS;
        case CompareFunction::LessEqual:
            return GL_LEQUAL;
        case CompareFunction::Equal:
            return GL_EQUAL;
        case CompareFunction::Always:
            return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

}  // namespace

void GlState::reset() {
    *this = GlState{};
    // Depth testing stays enabled throughout, because disabling it in GL also stops depth writes;
    // a draw that wants no test gets GL_ALWAYS instead.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlState::apply(const RenderState& state) {
    if (state.cull != cull_) {
        if (state.cull == CullMode::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            // Enabling is needed only when leaving Off: Back to Front changes just the face, while
            // Off to Back makes both calls.
            if (cull_ == CullMode::Off) {
                glEnable(GL_CULL_FACE);
            }
            glCullFace(state.cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
        cull_ = state.cull;
    }
    if (state.invertWinding != frontClockwise_) {
        glFrontFace(state.invertWinding ? GL_CW : GL_CCW);
        frontClockwise_ = state.invertWinding;
    }
    if (state.blend != blend_) {
        if (state.blend == BlendMode::Opaque) {
            glDisable(GL_BLEND);
        } else {
            if (blend_ == BlendMode::Opaque) {
                glEnable(GL_BLEND);
            }
            if (state.blend == BlendMode::Alpha) {
                // Alpha accumulates as coverage so a blended target stays compositable.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
            } else {
                // Additive: a source of 0.5 with alpha 0.5 adds 0.25, and nothing is taken from
                // what the target already holds.
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            }
        }
        blend_ = state.blend;
    }
    setDepthWrite(state.depthWrite);
    if (state.depthTest != depthTest_) {
        glDepthFunc(depthFunc(state.depthTest));
        depthTest_ = state.depthTest;
    }
    setColorWrite(state.colorWrite);
}

void GlState::setColorWrite(bool on) {
    if (colorWrite_ != on) {
        colorWrite_ = on;
        glColorMask(on, on, on, on);
    }
}

void GlState::setDepthWrite(bool on) {
    if (depthWrite_ != on) {
        depthWrite_ = on;
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
}

GlUniformBuffers::~GlUniformBuffers() {
    if (!buffers_.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    }
}

GLuint GlUniformBuffers::buffer(GLuint binding) {
    // Grows to cover the requested binding: with 2 buffers, binding 4 generates 3 more names, at
    // indices 2 to 4. Their recorded size of 0 makes ensure() allocate them on first use.
    if (buffers_.size() <= binding) {
        size_t old = buffers_.size();
        buffers_.resize(binding + 1);
        sizes_.resize(binding + 1, 0);
        glGenBuffers(static_cast<GLsizei>(buffers_.size() - old), buffers_.data() + old);
    }
    return buffers_[binding];
}

void GlUniformBuffers::ensure(GLuint binding, GLint blockSize) {
    GLuint id = buffer(binding);
    if (sizes_[binding] < blockSize) {
        std::vector<uint8_t> zeros(static_cast<size_t>(blockSize), 0);
        glBindBuffer(GL_UNIFORM_BUFFER, id);
        glBufferData(GL_UNIFORM_BUFFER, blockSize, zeros.data(), GL_STREAM_DRAW);
        sizes_[binding] = blockSize;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, id);
}

void GlUniformBuffers::upload(GLuint binding, GLint blockSize, const float* data, size_t bytes) {
    GLuint buffer = this->buffer(binding);
    // Recorded even when it shrinks, since glBufferData below replaces the storage with exactly
    // this many bytes; a stale larger value would let ensure() bind a buffer that is too small.
    sizes_[binding] = blockSize;
    // Data past the declared block is dropped, as glBufferSubData rejects a range beyond the
    // storage: a 4096-byte block given 6400 bytes takes the first 4096.
    bytes = std::min(bytes, static_cast<size_t>(std::max(blockSize, 0)));
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    // Orphaning: the driver hands out fresh storage, so the previous draw's data never stalls.
    glBufferData(GL_UNIFORM_BUFFER, blockSize, nullptr, GL_STREAM_DRAW);
    if (bytes > 0 && data != nullptr) {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
}

}  // namespace engine

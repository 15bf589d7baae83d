#pragma once

#include <GLES3/gl3.h>

#include <cstddef>

#include "engine/render/device/render_device.h"

namespace engine {

// A mesh on the GPU: one vertex array object over an interleaved vertex buffer and an optional
// 16- or 32-bit index buffer.
struct GlMesh {
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    size_t indexCount = 0;
    size_t vertexCount = 0;
    // Size of the vertex buffer: directions and colours are packed where their values allow.
    size_t vertexBytes = 0;

    static GlMesh create(const MeshUpload& upload);
    void destroy();
};

// Values the attributes read when a mesh lacks their stream (context state, set once).
void setDefaultVertexAttributes();

}  // namespace engine

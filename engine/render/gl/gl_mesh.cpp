/*
 * Packs a mesh's separate vertex streams into one interleaved buffer and records its layout, with
 * any index buffer, in a vertex array that a draw can bind in one step. Streams that are missing
 * take no space; their attributes read the constants from setDefaultVertexAttributes. Stream
 * order, attribute location and those constants must agree.
 */
#include "engine/render/gl/gl_mesh.h"

#include <cstring>
#include <vector>

namespace engine {

namespace {

// A null data with 0 components marks a missing stream and adds nothing to the stride.
struct Stream {
    const float* data = nullptr;
    GLint components = 0;
};

}  // namespace

GlMesh GlMesh::create(const MeshUpload& upload) {
    GlMesh mesh;
    mesh.vertexCount = upload.positions ? upload.positions->size() : 0;
    auto stream = [&](const auto* values, GLint components) {
        Stream s;
        // A stream shorter than the positions is treated as missing, since copying it would read
        // past its end; extra entries are ignored.
        if (values != nullptr && values->size() >= mesh.vertexCount && !values->empty()) {
            s.data = reinterpret_cast<const float*>(values->data());
            s.components = components;
        }
        return s;
    };
    // Attribute order is location order.
    const Stream streams[] = {stream(upload.positions, 3), stream(upload.normals, 3),
                              stream(upload.tangents, 4),  stream(upload.colors, 4),
                              stream(upload.uv, 2),        stream(upload.uv2, 2)};

    GLint strideFloats = 0;
    for (const Stream& s : streams) {
        strideFloats += s.components;
    }
    // With positions, normals and uv the stride is 3 + 3 + 2 = 8 floats and uv starts at 6, so the
    // uv of vertex 2 lands at 2 * 8 + 6 = 22.
    std::vector<float> interleaved(mesh.vertexCount * static_cast<size_t>(strideFloats));
    size_t offset = 0;
    for (const Stream& s : streams) {
        if (s.data == nullptr) {
            continue;
        }
        size_t n = static_cast<size_t>(s.components);
        for (size_t v = 0; v < mesh.vertexCount; ++v) {
            std::memcpy(&interleaved[v * static_cast<size_t>(strideFloats) + offset],
                        s.data + v * n, n * sizeof(float));
        }
        offset += n;
    }

    glGenVertexArrays(1, &mesh.vao);
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.empty() ? nullptr : interleaved.data(), GL_STATIC_DRAW);
    GLsizei stride = strideFloats * static_cast<GLsizei>(sizeof(float));
    size_t byteOffset = 0;
    for (GLuint location = 0; location < std::size(streams); ++location) {
        const Stream& s = streams[location];
        if (s.data == nullptr) {
            glDisableVertexAttribArray(location);
            continue;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, s.components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(byteOffset));
        byteOffset += static_cast<size_t>(s.components) * sizeof(float);
    }

    if (upload.indices != nullptr && upload.indexCount > 0) {
        bool wide = upload.indexFormat == IndexFormat::UInt32;
        mesh.indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        mesh.indexCount = upload.indexCount;
        glGenBuffers(1, &mesh.indexBuffer);
        // Bound while the vertex array is bound, which is what stores the index buffer in it. That
        // is also why the vertex array is unbound first below.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(upload.indexCount * (wide ? 4 : 2)), upload.indices,
                     GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return mesh;
}

// Resetting the members to 0 makes a second call harmless, as GL ignores deletes of 0.
void GlMesh::destroy() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0) {
        glDeleteBuffers(1, &indexBuffer);
    }
    *this = GlMesh{};
}

// Location 0, the position, gets no default. The others read a +Y normal, a +X tangent with w 1,
// white, and uv at the origin.
void setDefaultVertexAttributes() {
    glVertexAttrib4f(1, 0.0f, 1.0f, 0.0f, 1.0f);
    glVertexAttrib4f(2, 1.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace engine

/*
 * Turns the separate float streams of a mesh upload into one interleaved vertex buffer and
 * describes it to GL through a vertex array. GlMesh::create scans each stream to choose its
 * packing, adds up the stride, writes the vertices, then walks the streams again to set the
 * attribute pointers. Both walks must keep the same order and step by Stream::bytes, or attributes
 * read the wrong data. A missing stream takes no space, and its attribute reads the constant from
 * setDefaultVertexAttributes.
 */
#include "engine/render/gl/gl_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// How a stream sits in the vertex buffer: as floats, or packed where its values allow it
// (unit vectors in 10:10:10:2 signed-normalised words, colours in [0, 1] as four bytes).
enum class Packing { Float, Signed1010102, Bytes };

// One attribute's source data; null data marks the stream as missing.
struct Stream {
    const float* data = nullptr;
    GLint components = 0;
    Packing packing = Packing::Float;

    // Bytes per vertex: 12 for float positions, 8 for float uv, 4 for a packed stream whatever its
    // component count, 0 for a missing one.
    size_t bytes() const {
        if (data == nullptr) {
            return 0;
        }
        return packing == Packing::Float ? static_cast<size_t>(components) * sizeof(float) : 4;
    }
};

bool within(const float* v, size_t n, float lo, float hi) {
    for (size_t i = 0; i < n; ++i) {
        // Comparisons fail for NaN, so non-finite data stays in floats.
        if (!(v[i] >= lo && v[i] <= hi)) {
            return false;
        }
    }
    return true;
}

// Directions: xyz within [-1, 1]; a fourth component (a tangent's handedness) must be -1, 0 or 1.
bool packsAsSigned(const float* v, size_t count, GLint components) {
    // An attribute has one format for the whole buffer, so a single vertex out of range keeps the
    // entire stream in floats.
    for (size_t k = 0; k < count; ++k) {
        const float* c = v + k * static_cast<size_t>(components);
        if (!within(c, 3, -1.0f, 1.0f)) {
            return false;
        }
        if (components == 4 && c[3] != -1.0f && c[3] != 0.0f && c[3] != 1.0f) {
            return false;
        }
    }
    return true;
}

uint32_t signedBits(float v, int bits) {
    // Ten bits give a scale of 511, so 1 becomes 511 and -1 becomes -511, stored as 513 once
    // masked to ten bits. Two bits give a scale of 1, so -1 is stored as 3.
    const float scale = static_cast<float>((1 << (bits - 1)) - 1);
    const auto q = static_cast<int32_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * scale));
    return static_cast<uint32_t>(q) & ((1u << bits) - 1u);
}

uint32_t pack1010102(const float* c, GLint components) {
    // A three-component stream gets w 0. The x component goes in the lowest bits, the order
    // GL_INT_2_10_10_10_REV reads.
    const float w = components == 4 ? c[3] : 0.0f;
    return signedBits(c[0], 10) | (signedBits(c[1], 10) << 10) | (signedBits(c[2], 10) << 20) |
           (signedBits(w, 2) << 30);
}

}  // namespace

GlMesh GlMesh::create(const MeshUpload& upload) {
    GlMesh mesh;
    mesh.vertexCount = upload.positions ? upload.positions->size() : 0;
    const size_t vc = mesh.vertexCount;
    auto stream = [&](const auto* values, GLint components, Packing packing) {
        Stream s;
        // A stream shorter than the positions counts as missing, since copying it would read past
        // its end.
        if (values != nullptr && values->size() >= vc && !values->empty()) {
            s.data = reinterpret_cast<const float*>(values->data());
            s.components = components;
            const bool fits =
                packing == Packing::Signed1010102
                    ? packsAsSigned(s.data, vc, components)
                    : packing == Packing::Bytes &&
                          within(s.data, vc * static_cast<size_t>(components), 0.0f, 1.0f);
            s.packing = fits ? packing : Packing::Float;
        }
        return s;
    };
    // Attribute order is location order.
    const Stream streams[] = {stream(upload.positions, 3, Packing::Float),
                              stream(upload.normals, 3, Packing::Signed1010102),
                              stream(upload.tangents, 4, Packing::Signed1010102),
                              stream(upload.colors, 4, Packing::Bytes),
                              stream(upload.uv, 2, Packing::Float),
                              stream(upload.uv2, 2, Packing::Float)};

    // Positions, packed normals and uv make 12 + 4 + 8 = 24 bytes, against 32 in floats. Each
    // stream adds a multiple of 4, which keeps the attributes aligned.
    size_t stride = 0;
    for (const Stream& s : streams) {
        stride += s.bytes();
    }
    std::vector<uint8_t> interleaved(vc * stride);
    size_t offset = 0;
    for (const Stream& s : streams) {
        if (s.data == nullptr) {
            continue;
        }
        const size_t n = static_cast<size_t>(s.components);
        for (size_t v = 0; v < vc; ++v) {
            uint8_t* out = &interleaved[v * stride + offset];
            const float* in = s.data + v * n;
            if (s.packing == Packing::Float) {
                std::memcpy(out, in, n * sizeof(float));
            } else if (s.packing == Packing::Signed1010102) {
                const uint32_t word = pack1010102(in, s.components);
                std::memcpy(out, &word, sizeof(word));
            } else {
                for (size_t c = 0; c < 4; ++c) {
                    // The range check has already kept values within [0, 1], so the result fits a
                    // byte: 0.5 gives 127.5, rounded to 128.
                    out[c] = static_cast<uint8_t>(std::lround(in[c] * 255.0f));
                }
            }
        }
        offset += s.bytes();
    }

    glGenVertexArrays(1, &mesh.vao);
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size()),
                 interleaved.empty() ? nullptr : interleaved.data(), GL_STATIC_DRAW);
    size_t byteOffset = 0;
    for (GLuint location = 0; location < std::size(streams); ++location) {
        const Stream& s = streams[location];
        if (s.data == nullptr) {
            // A disabled attribute reads the context's constant value in place of the buffer.
            glDisableVertexAttribArray(location);
            continue;
        }
        glEnableVertexAttribArray(location);
        const void* at = reinterpret_cast<const void*>(byteOffset);
        const auto stepBytes = static_cast<GLsizei>(stride);
        switch (s.packing) {
            case Packing::Float:
                glVertexAttribPointer(location, s.components, GL_FLOAT, GL_FALSE, stepBytes, at);
                break;
            case Packing::Signed1010102:
                // GL accepts this packed type only with 4 components, so normals pass 4 as well.
                // Normalising turns 511 back into 1.
                glVertexAttribPointer(location, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stepBytes, at);
                break;
            case Packing::Bytes:
                glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE, stepBytes, at);
                break;
        }
        byteOffset += s.bytes();
    }

    if (upload.indices != nullptr && upload.indexCount > 0) {
        bool wide = upload.indexFormat == IndexFormat::UInt32;
        mesh.indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        mesh.indexCount = upload.indexCount;
        glGenBuffers(1, &mesh.indexBuffer);
        // The vertex array records this binding, so it must be made while that array is still
        // bound. Without indices, indexBuffer stays 0 and the device draws the vertices in order.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(upload.indexCount * (wide ? 4 : 2)), upload.indices,
                     GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mesh.vertexBytes = interleaved.size();
    return mesh;
}

// Resets all fields, so a second call passes only zero names, which GL ignores.
void GlMesh::destroy() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0) {
        glDeleteBuffers(1, &indexBuffer);
    }
    *this = GlMesh{};
}

void setDefaultVertexAttributes() {
    // Locations follow the stream order in GlMesh::create: normal along +Y, tangent along +X with
    // w 1, white colour, then zero for both uv sets. Location 0, the position, gets no default.
    glVertexAttrib4f(1, 0.0f, 1.0f, 0.0f, 1.0f);
    glVertexAttrib4f(2, 1.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace engine

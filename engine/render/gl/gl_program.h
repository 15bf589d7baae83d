#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/device/render_device.h"

namespace engine {

// Names of the fixed vertex attribute locations, in location order.
inline constexpr const char* kAttributeNames[] = {"a_Position", "a_Normal", "a_Tangent",
                                                  "a_Color",    "a_UV",     "a_UV2"};

// Heterogeneous lookup so per-draw uniform names (const char*) find entries without copying.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// A linked GL program with what the device needs per draw: uniform locations and types by
// name, its samplers (each owns the texture unit of its index) and its uniform blocks.
class GlProgram {
public:
    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
        GLint size = 1;
        int unit = -1;  // samplers: the texture unit they read
    };
    struct Block {
        GLuint binding = 0;
        GLint dataSize = 0;
    };

    // Null with `error` as "FILE:LINE: message" lines when compiling or linking fails.
    static std::unique_ptr<GlProgram> build(const ProgramSource& source, std::string* error);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint id() const { return id_; }
    const Uniform* uniform(std::string_view name) const;
    // By the value's interned id when it has one (remembered per program), else by name.
    const Uniform* uniform(const UniformValue& value) const;
    // A block found by its own name or by the name of a member ("_meshMatrices").
    const Block* block(std::string_view name) const;
    // Sets a non-texture value on the current program; the declared type decides the call, so
    // a Vec4 may feed a vec3 or float and a Mat4 a mat3 (its upper 3×3).
    void setValue(const Uniform& uniform, const UniformValue& value) const;
    // Sampler uniforms in unit order.
    const std::vector<const Uniform*>& samplers() const { return samplers_; }
    // Every uniform block, by binding point.
    const std::vector<Block>& blocks() const { return blockList_; }

private:
    GlProgram() = default;
    void reflect();

    GLuint id_ = 0;
    NameMap<Uniform> uniforms_;
    NameMap<Block> blocks_;
    std::vector<const Uniform*> samplers_;
    std::vector<Block> blockList_;
    // Indexed by PropertyId: 0 not asked yet, 1 absent, 2 found (in byId_).
    mutable std::vector<unsigned char> idState_;
    mutable std::vector<const Uniform*> byId_;
};

}  // namespace engine

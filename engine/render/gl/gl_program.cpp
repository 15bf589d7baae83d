/*
 * Turns a pair of shader sources into a linked GL program and answers, by name, where its
 * uniforms, samplers and blocks live. The build step compiles both stages, fixes the attribute
 * locations, links, and then reflects what GL reports as active into lookup tables. For a draw,
 * the caller makes the program current, looks a uniform up and hands the result to setValue; a
 * null result means no active uniform of that name exists outside a block. The name tables stay
 * fixed after the build, while lookups by interned id fill mutable caches, although the method is
 * const.
 */
#include "engine/render/gl/gl_program.h"

#include <algorithm>

#include "engine/render/gl/gl_compile_log.h"

namespace engine {

namespace {

// The length GL reports counts the terminating null, so the buffer is filled whole and trailing
// nulls are then trimmed. A shader without a log gives an empty string, which compile replaces
// with its own text.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    }
    while (!log.empty() && log.back() == '\0') {
        log.pop_back();
    }
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        glGetProgramInfoLog(program, length, nullptr, log.data());
    }
    while (!log.empty() && log.back() == '\0') {
        log.pop_back();
    }
    return log;
}

// Returns a shader the caller must delete, or 0 after deleting it here. GL receives the text from
// bandLineMarkers, while mapCompileLog gets the text as it was before that step, together with the
// log.
GLuint compile(GLenum stage, const std::string& text, const ProgramSource& source,
               std::string* error) {
    GLuint shader = glCreateShader(stage);
    std::string banded = bandLineMarkers(text);
    const char* data = banded.c_str();
    glShaderSource(shader, 1, &data, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    if (error != nullptr) {
        std::string log = shaderLog(shader);
        *error = mapCompileLog(log.empty() ? "compile failed" : log, text, source.label);
        *error += std::string("\n(") + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                  " stage of " + source.label + ")";
    }
    glDeleteShader(shader);
    return 0;
}

bool isSampler(GLenum type) {
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_2D_SHADOW ||
           type == GL_SAMPLER_3D || type == GL_SAMPLER_2D_ARRAY;
}

// GL reports an array as "NAME[0]"; cutting at the first bracket lets callers ask for plain
// "NAME". A name without a bracket is returned whole.
std::string baseName(const char* name) {
    std::string s(name);
    size_t bracket = s.find('[');
    if (bracket != std::string::npos) {
        s.resize(bracket);
    }
    return s;
}

}  // namespace

std::unique_ptr<GlProgram> GlProgram::build(const ProgramSource& source, std::string* error) {
    GLuint vertex = compile(GL_VERTEX_SHADER, source.vertex, source, error);
    if (vertex == 0) {
        return nullptr;
    }
    GLuint fragment = compile(GL_FRAGMENT_SHADER, source.fragment, source, error);
    if (fragment == 0) {
        // The vertex stage has already compiled and nothing owns it yet, so it must be released by
        // hand on this path.
        glDeleteShader(vertex);
        return nullptr;
    }
    // From here the unique_ptr owns the program: the early return after a failed link deletes the
    // GL object through the destructor.
    auto program = std::unique_ptr<GlProgram>(new GlProgram());
    program->id_ = glCreateProgram();
    glAttachShader(program->id_, vertex);
    glAttachShader(program->id_, fragment);
    // Attribute bindings take effect at the next link, so this loop has to stay before
    // glLinkProgram. A name the shader doesn't use is accepted and has no effect.
    for (GLuint location = 0; location < std::size(kAttributeNames); ++location) {
        glBindAttribLocation(program->id_, location, kAttributeNames[location]);
    }
    glLinkProgram(program->id_);
    // A linked program keeps its own executable. Detaching first lets the deletes below free the
    // shaders at once; an attached shader would only be marked for deletion.
    glDetachShader(program->id_, vertex);
    glDetachShader(program->id_, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program->id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (error != nullptr) {
            std::string log = programLog(program->id_);
            *error = labelFile(source.label) +
                     ": link error: " + (log.empty() ? std::string("link failed") : log) + "\n(" +
                     source.label + ")";
            while (!error->empty() && (error->back() == '\n' || error->back() == ' ')) {
                error->pop_back();
            }
        }
        return nullptr;
    }
    program->reflect();
    return program;
}

GlProgram::~GlProgram() {
    if (id_ != 0) {
        glDeleteProgram(id_);
    }
}

// Needs a successfully linked program and runs once, from build. Blocks are read before uniforms
// because a block member is filed under the Block entry already filled in for its index.
void GlProgram::reflect() {
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(id_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(id_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<char> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1);

    // Blocks get the binding point of their index; the device keeps one buffer per point.
    GLint blockCount = 0;
    glGetProgramiv(id_, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
    GLint maxBlockName = 0;
    glGetProgramiv(id_, GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, &maxBlockName);
    std::vector<char> blockName(static_cast<size_t>(maxBlockName > 0 ? maxBlockName : 1) + 1);
    std::vector<Block> blocks(static_cast<size_t>(blockCount));
    for (GLint i = 0; i < blockCount; ++i) {
        GLuint index = static_cast<GLuint>(i);
        glGetActiveUniformBlockName(id_, index, static_cast<GLsizei>(blockName.size()), nullptr,
                                    blockName.data());
        Block& block = blocks[index];
        block.binding = index;
        glGetActiveUniformBlockiv(id_, index, GL_UNIFORM_BLOCK_DATA_SIZE, &block.dataSize);
        glUniformBlockBinding(id_, index, block.binding);
        // emplace keeps an existing entry, so if two blocks share a base name, as elements of a
        // block array do, the name finds the first. blockList_ still holds them all.
        blocks_.emplace(baseName(blockName.data()), block);
    }
    blockList_ = blocks;

    std::vector<std::string> samplerNames;
    for (GLint i = 0; i < count; ++i) {
        GLuint index = static_cast<GLuint>(i);
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id_, index, static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        // GL answers -1 for a uniform outside any named block. Those are set through a location;
        // block members have none and are reached through their block's buffer.
        GLint blockIndex = -1;
        glGetActiveUniformsiv(id_, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
        std::string key = baseName(name.data());
        if (blockIndex >= 0) {
            // "Block.member" with an instance name; the member's own name either way.
            size_t dot = key.rfind('.');
            blocks_.emplace(dot == std::string::npos ? key : key.substr(dot + 1),
                            blocks[static_cast<size_t>(blockIndex)]);
            continue;
        }
        // The location is asked for with the full reported name, while the table key has the
        // bracket removed. For an array, "NAME[0]" gives the location of its first element.
        Uniform uniform;
        uniform.location = glGetUniformLocation(id_, name.data());
        uniform.type = type;
        uniform.size = size;
        if (isSampler(type)) {
            samplerNames.push_back(key);
        }
        uniforms_.emplace(key, uniform);
    }

    // glUniform1i acts on the current program, so this one is bound for the loop. Afterwards no
    // program is current, and the caller must bind one again before setting values or drawing.
    glUseProgram(id_);
    for (size_t unit = 0; unit < samplerNames.size(); ++unit) {
        Uniform& sampler = uniforms_.find(samplerNames[unit])->second;
        sampler.unit = static_cast<int>(unit);
        glUniform1i(sampler.location, sampler.unit);
        // The stored pointer refers to an element of uniforms_. It stays valid because
        // unordered_map doesn't move its elements and nothing is added or erased after this point.
        samplers_.push_back(&sampler);
    }
    glUseProgram(0);
}

void GlProgram::setValue(const Uniform& uniform, const UniformValue& value) const {
    using Kind = UniformValue::Kind;
    if (value.kind == Kind::Int) {
        // GL rejects an integer call on a float uniform, so the value is converted first.
        if (uniform.type == GL_FLOAT) {
            glUniform1f(uniform.location, static_cast<float>(value.intValue));
        } else {
            glUniform1i(uniform.location, value.intValue);
        }
        return;
    }
    const float* d = value.data;
    if (d == nullptr) {
        return;
    }
    int arrayLength = std::max(value.count, 1);
    // Number of floats the value supplies: a Vec4Array with a count of 3 gives 12, and a count of
    // 0 is treated as one vector.
    size_t floats = value.kind == Kind::Float  ? 1
                    : value.kind == Kind::Mat3 ? 9
                    : value.kind == Kind::Mat4 ? 16
                                               : 4 * static_cast<size_t>(arrayLength);
    // Only the vector types are sized here. Matrices fall under 1 because their cases below check
    // the value's kind themselves.
    size_t needed = uniform.type == GL_FLOAT_VEC2   ? 2
                    : uniform.type == GL_FLOAT_VEC3 ? 3
                    : uniform.type == GL_FLOAT_VEC4 ? 4
                                                    : 1;
    // A single float offered to a vec3 gives 1 < 3: reading on would run past the value, so the
    // call is dropped and the uniform keeps what it had.
    if (floats < needed) {
        return;
    }
    switch (uniform.type) {
        case GL_FLOAT:
            glUniform1f(uniform.location, d[0]);
            break;
        case GL_INT:
        case GL_BOOL:
            glUniform1i(uniform.location, static_cast<int>(d[0]));
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(uniform.location, d[0], d[1]);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(uniform.location, d[0], d[1], d[2]);
            break;
        case GL_FLOAT_VEC4:
            // GL refuses a count above 1 for a uniform that isn't an array. With ten vectors for a
            // vec4[4] the minimum is 4, and for a plain vec4 it is 1.
            glUniform4fv(uniform.location,
                         value.kind == Kind::Vec4Array ? std::min(arrayLength, uniform.size) : 1,
                         d);
            break;
        case GL_FLOAT_MAT3:
            if (value.kind == Kind::Mat4) {
                // Each group of four floats loses its last one and the fourth group is skipped, so
                // indices 3, 7, 11 and 12 to 15 are left out.
                const float m[9] = {d[0], d[1], d[2], d[4], d[5], d[6], d[8], d[9], d[10]};
                glUniformMatrix3fv(uniform.location, 1, GL_FALSE, m);
            } else if (value.kind == Kind::Mat3) {
                glUniformMatrix3fv(uniform.location, 1, GL_FALSE, d);
            }
            break;
        case GL_FLOAT_MAT4:
            if (value.kind == Kind::Mat4) {
                glUniformMatrix4fv(uniform.location, 1, GL_FALSE, d);
            }
            break;
        default:
            break;
    }
}

// Asks by name once per id and remembers the answer, including "absent", so repeated draws skip
// the string hash. An id must therefore keep meaning the same name. A first request for id 7 grows
// both caches to 8 entries, with the new ones marked as not asked.
const GlProgram::Uniform* GlProgram::uniform(const UniformValue& value) const {
    if (value.id < 0) {
        return uniform(value.name);
    }
    const size_t id = static_cast<size_t>(value.id);
    if (id >= idState_.size()) {
        idState_.resize(id + 1, 0);
        byId_.resize(id + 1, nullptr);
    }
    if (idState_[id] == 0) {
        byId_[id] = uniform(value.name);
        idState_[id] = byId_[id] != nullptr ? 2 : 1;
    }
    return byId_[id];
}

const GlProgram::Uniform* GlProgram::uniform(std::string_view name) const {
    auto it = uniforms_.find(name);
    return it == uniforms_.end() ? nullptr : &it->second;
}

const GlProgram::Block* GlProgram::block(std::string_view name) const {
    auto it = blocks_.find(name);
    return it == blocks_.end() ? nullptr : &it->second;
}

}  // namespace engine

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/assets/gpu_uploader.h"

namespace engine {

// A property a shader declares, with the value a new material starts with.
struct ShaderProperty {
    enum class Type { Float, Color, Vector, Texture, Matrix, MatrixArray };
    std::string name;
    Type type = Type::Float;
    Vector4 defaultValue{0.0f};            // Float in x; Color and Vector in xyzw
    std::string defaultTexture = "white";  // "white", "black", "bump" (flat normal)
    int arraySize = 0;                     // MatrixArray
};

struct ShaderPass {
    std::string name;  // "ForwardBase", "ShadowCaster", ...
    RenderState state;
    std::string vertexSource;
    std::string fragmentSource;
    int vertexLine = 1;  // line in the file where each stage's source starts
    int fragmentLine = 1;
};

// A named GLSL ES 3.00 program family from assets/shaders/*.shader: tags, properties, passes and
// keywords whose variants are compiled the first time a material uses them.
//
// File format: lines starting with '@' are directives, everything else is GLSL of the stage
// opened last. The engine prepends "#version 300 es", default precisions, a #define for each
// enabled keyword and #line markers, so compile errors name the .shader file and its line.
//   @shader Standard                       name for Shader::find (required, first directive)
//   @tags RenderType=Opaque Queue=Geometry  Queue: Background 1000, Geometry 2000,
//                                          AlphaTest 2450, Transparent 3000, Overlay 4000, or N
//   @keywords FOG_ON SHADOWS_ON            keywords a material may enable
//   @property _MainTex texture white       texture default: white, black or bump
//   @property _Color color 1 1 1 1
//   @property _Glossiness float 0.5
//   @property _Offset vector 0 0 0 0
//   @property _ProjMatrix matrix
//   @property _meshMatrices matrixarray 256
//   @pass ForwardBase cull=back|front|off blend=opaque|alpha|additive zwrite=on|off
//         ztest=less|lequal|equal|always colormask=on|off     (all optional)
//   @vertex / @fragment                   the following lines are that stage's GLSL
//   @include lighting.glsl                inserts assets/shaders/include/lighting.glsl here
// A pass named "ShadowCaster" is the one the engine's shadow pass and shadow-only draws use.
class Shader {
public:
    static std::shared_ptr<Shader> find(std::string_view name);
    // Parses shader text; null with `error` naming the file and line when malformed.
    static std::shared_ptr<Shader> parse(const std::string& text, const std::string& file,
                                         std::string* error);
    // Reads every file of assets/shaders; errors are engine errors naming file and line.
    static void loadLibrary();
    static void clearLibrary();

    ~Shader();
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    // Tags such as "RenderType" → "Opaque"; empty when absent.
    std::string tag(std::string_view key) const;
    const std::map<std::string, std::string, std::less<>>& tags() const { return tags_; }
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    const ShaderProperty* property(std::string_view name) const;
    const std::vector<std::string>& keywords() const { return keywords_; }
    const std::vector<ShaderPass>& passes() const { return passes_; }
    int findPass(std::string_view name) const;
    int renderQueue() const { return renderQueue_; }
    bool castsShadows() const { return findPass("ShadowCaster") >= 0; }
    // Tells shaders apart for caches keyed by shader, even after one is freed and another takes
    // its address.
    uint64_t serial() const { return serial_; }

    // The compiled program for a pass with the keywords enabled (those the shader declares),
    // compiled on first use; 0 when compiling failed (logged once, naming file and line).
    GpuHandle program(int pass, const std::set<std::string, std::less<>>& enabledKeywords);
    // The source handed to the device for a variant, for tests and tools.
    ProgramSource variantSource(int pass, const std::set<std::string, std::less<>>& keywords) const;

private:
    std::string name_;
    std::string file_;
    std::map<std::string, std::string, std::less<>> tags_;
    std::vector<ShaderProperty> properties_;
    std::vector<std::string> keywords_;
    std::vector<ShaderPass> passes_;
    int renderQueue_ = 2000;
    // Programs of the device of `programsDevice_`; another device compiles its own.
    std::map<std::string, GpuHandle, std::less<>> programs_;
    uint64_t programsDevice_ = 0;
    std::set<std::string, std::less<>> failed_;
    uint64_t serial_ = nextSerial();

    static uint64_t nextSerial();
};

}  // namespace engine

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/assets/material.h"
#include "engine/render/pipeline/uniform_list.h"

namespace engine {

class Shader;
class Texture;

// A material's uniforms as one shader reads them (its properties with the material's values or
// their defaults, "_X_ST" for each texture, values the shader does not declare), resolved once
// per material version and shader instead of looked up by name on every draw. Texture handles
// are read at each draw, as a texture may upload again without the material changing.
class MaterialUniforms : public MaterialDerived {
public:
    // Appends the material's uniforms for `shader` to `out`, resolving them first when the
    // material changed since the last time.
    void appendTo(UniformList& out, const Material& material, const Shader& shader);
    // The shader's program for this material's keywords, remembered until either changes (or
    // the device does), so a draw builds no variant key.
    GpuHandle program(const Material& material, Shader& shader, int pass);

    // How many times values were resolved, for tests.
    uint64_t resolveCount() const { return resolves_; }

private:
    struct Entry {
        uint64_t shaderSerial = 0;
        uint64_t version = 0;
        UniformList values;
        std::vector<std::pair<size_t, std::shared_ptr<Texture>>> textures;
        std::vector<GpuHandle> programs;  // by pass; 0 not known yet
        uint64_t programDevice = 0;
    };
    Entry& entryFor(const Material& material, const Shader& shader);
    void resolve(Entry& e, const Material& material, const Shader& shader);
    void addTexture(Entry& e, UniformName name, const std::string& textureName,
                    const Material& material);

    // A material meets few shaders: its own, a shadow or replacement one.
    static constexpr size_t kEntries = 3;
    std::array<Entry, kEntries> entries_;
    size_t nextVictim_ = 0;
    uint64_t resolves_ = 0;
};

// A material's uniforms as draws resolve them, made on first use.
MaterialUniforms& materialUniforms(const Material& material);

}  // namespace engine

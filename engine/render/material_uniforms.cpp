/*
 * Caches what a draw needs from a material for one shader: a flat list of uniforms and the program
 * of each pass. Both the uniform and the program request first go through the same lookup, which
 * finds the shader's entry or recycles one and rebuilds it when the material's version has moved
 * on. A rebuild walks the shader's declared properties, then the material's remaining values, and
 * forgets the programs. Texture uniforms are cached with handle 0 and their index is remembered,
 * so each append can write the current handle into the copied list.
 */
#include "engine/render/material_uniforms.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/material.h"
#include "engine/render/render_stats.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Tells whether a name such as "_MainTex_ST" belongs to a texture whose scale and offset
// addTexture already emits. The base name "_MainTex" is looked up in the shader first, and its
// declared type decides; only an undeclared base falls back to the type of the material's own
// value. A bare "_ST" has no base and gives false.
bool isScaleOffsetOfTexture(const std::string& name, const Material& m, const Shader& shader) {
    if (name.size() <= 3 || !name.ends_with("_ST")) {
        return false;
    }
    const std::string_view base = std::string_view(name).substr(0, name.size() - 3);
    if (const ShaderProperty* p = shader.property(base)) {
        return p->type == ShaderProperty::Type::Texture;
    }
    auto it = m.values().find(base);
    return it != m.values().end() && std::holds_alternative<std::shared_ptr<Texture>>(it->second);
}

}  // namespace

// Going through entryFor first matters: a keyword change raises the material's version, which
// makes resolve clear the programs, so a program built for the old keywords is not returned.
GpuHandle MaterialUniforms::program(const Material& material, Shader& shader, int pass) {
    Entry& e = entryFor(material, shader);
    const RenderDevice* device = RenderDevice::current();
    const uint64_t serial = device != nullptr ? device->serial() : 0;
    // Handles belong to one device, so a new device serial drops them. The size test also catches
    // the empty list that resolve leaves behind.
    if (e.programDevice != serial || e.programs.size() != shader.passes().size()) {
        e.programs.assign(shader.passes().size(), 0);
        e.programDevice = serial;
    }
    // A pass outside the list has no slot to remember it in, so the shader answers directly.
    if (pass < 0 || pass >= static_cast<int>(e.programs.size())) {
        return shader.program(pass, material.keywords());
    }
    GpuHandle& slot = e.programs[static_cast<size_t>(pass)];
    // 0 doubles as "not known yet", so a pass whose program comes back as 0 is asked for again on
    // the next call.
    if (slot == 0) {
        slot = shader.program(pass, material.keywords());
    }
    return slot;
}

// Entries are matched by shader serial alone; the version is checked afterwards, so a changed
// material refreshes its entry in place instead of taking a second one.
MaterialUniforms::Entry& MaterialUniforms::entryFor(const Material& material,
                                                    const Shader& shader) {
    Entry* entry = nullptr;
    for (Entry& e : entries_) {
        if (e.shaderSerial == shader.serial()) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) {
        // Replacement goes round in turn, regardless of use. With three entries, a fourth shader
        // takes index 0, the fifth index 1.
        entry = &entries_[nextVictim_];
        nextVictim_ = (nextVictim_ + 1) % kEntries;
        entry->shaderSerial = 0;
        ++RenderStats::counter().firstUses;
    }
    if (entry->shaderSerial != shader.serial() || entry->version != material.version()) {
        resolve(*entry, material, shader);
    }
    return *entry;
}

void MaterialUniforms::appendTo(UniformList& out, const Material& material, const Shader& shader) {
    Entry* entry = &entryFor(material, shader);
    // The remembered texture indices count from the start of the entry's own list, so they must be
    // shifted by what `out` held before the append. With 30 uniforms already there, a texture at
    // index 2 is patched at 32.
    const size_t base = out.size();
    out.append(entry->values.data(), entry->values.size());
    for (const auto& [index, texture] : entry->textures) {
        out.setTexture(base + index, texture ? texture->gpuHandle() : 0);
    }
}

void MaterialUniforms::addTexture(Entry& e, UniformName name, const std::string& textureName,
                                  const Material& material) {
    std::shared_ptr<Texture> tex = material.getTexture(textureName);
    e.values.addTexture(name, 0, tex && tex->isCube());
    // The index must be taken right after the texture is added, before the scale and offset below
    // lengthen the list. Holding the shared pointer keeps the texture alive for as long as the
    // entry refers to it.
    e.textures.emplace_back(e.values.size() - 1, std::move(tex));
    const char* st = UniformList::scaleOffsetName(textureName);
    // Scale 1 and offset 0 remain when nothing below supplies a value. A transform set on the
    // material wins, then a Vector4 stored under the "_ST" name, then the default declared by the
    // material's own shader.
    Vector4 value{1.0f, 1.0f, 0.0f, 0.0f};
    if (auto it = material.textureTransforms().find(std::string_view(st));
        it != material.textureTransforms().end()) {
        value = it->second;
    } else if (auto v = material.values().find(std::string_view(st));
               v != material.values().end() && std::holds_alternative<Vector4>(v->second)) {
        value = std::get<Vector4>(v->second);
    } else if (const Shader* shader = material.shader().get()) {
        if (const ShaderProperty* p = shader->property(st);
            p != nullptr && p->type == ShaderProperty::Type::Vector) {
            value = p->defaultValue;
        }
    }
    e.values.addVec4(UniformName(st, PropertyId::of(st)), value);
}

void MaterialUniforms::resolve(Entry& e, const Material& material, const Shader& shader) {
    ++resolves_;
    // Stamping serial and version here is what lets entryFor skip the work until one of them
    // differs.
    e.shaderSerial = shader.serial();
    e.version = material.version();
    e.values.clear();
    e.textures.clear();
    e.programs.clear();
    for (const ShaderProperty& p : shader.properties()) {
        const UniformName name(p.name.c_str(), PropertyId::of(p.name));
        switch (p.type) {
            case ShaderProperty::Type::Float:
                e.values.addFloat(name, material.getFloat(p.name));
                break;
            case ShaderProperty::Type::Color:
            case ShaderProperty::Type::Vector:
                // Colors and vectors share this path because both reach the shader as four floats.
                e.values.addVec4(name, material.getVector(p.name));
                break;
            case ShaderProperty::Type::Texture:
                addTexture(e, name, p.name, material);
                break;
            case ShaderProperty::Type::Matrix:
                e.values.addMat4(name, material.getMatrix(p.name));
                break;
            case ShaderProperty::Type::MatrixArray:
                // An empty array is left out, since taking the address of its first matrix needs
                // at least one element.
                if (const auto* ms = material.getMatrixArray(p.name); ms && !ms->empty()) {
                    e.values.addMat4ArrayExternal(name, glm::value_ptr((*ms)[0]),
                                                  static_cast<int>(ms->size()));
                }
                break;
        }
    }
    // Values the shader does not declare still reach programs that declare them by hand.
    for (const auto& [key, value] : material.values()) {
        // Declared properties were added by the loop above, and a texture's "_ST" by addTexture,
        // so adding either here would put the same uniform in the list twice.
        if (shader.property(key) != nullptr || isScaleOffsetOfTexture(key, material, shader)) {
            continue;
        }
        const UniformName name(key.c_str(), PropertyId::of(key));
        if (const float* f = std::get_if<float>(&value)) {
            e.values.addFloat(name, *f);
        } else if (const Vector4* v = std::get_if<Vector4>(&value)) {
            e.values.addVec4(name, *v);
        } else if (const Matrix4x4* m = std::get_if<Matrix4x4>(&value)) {
            e.values.addMat4(name, *m);
        } else if (const auto* ms = std::get_if<std::vector<Matrix4x4>>(&value)) {
            if (!ms->empty()) {
                e.values.addMat4ArrayExternal(name, glm::value_ptr((*ms)[0]),
                                              static_cast<int>(ms->size()));
            }
        } else {
            // Texture is the only variant alternative left. It takes the same route as a declared
            // one, so it also gets its "_ST" vector and a handle read per draw.
            addTexture(e, name, key, material);
        }
    }
}

}  // namespace engine

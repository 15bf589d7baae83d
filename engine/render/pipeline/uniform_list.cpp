/*
 * Collects a draw's uniforms in two parallel arrays, records and offsets, beside one shared store
 * of floats. The store may move as it grows, so records are added without a pointer into it and
 * data() fills the pointers in once adding is done. Whatever adds a record has to add an offset
 * too, or data() pairs the wrong ones.
 */
#include "engine/render/pipeline/uniform_list.h"

#include <functional>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>

namespace engine {

// Clearing vectors keeps their capacity, so a reused list soon stops allocating.
void UniformList::clear() {
    values_.clear();
    offsets_.clear();
    floats_.clear();
}

void UniformList::addFloats(UniformName name, UniformValue::Kind kind, const float* f, size_t n,
                            int count) {
    UniformValue v;
    v.name = name.text;
    v.id = name.id;
    v.kind = kind;
    v.count = count;
    // Taken before the insert, so it is where this value starts: a float followed by a vec4 gets
    // offsets 0 and 1.
    offsets_.push_back(floats_.size());
    floats_.insert(floats_.end(), f, f + n);
    values_.push_back(v);
}

void UniformList::addFloat(UniformName name, float v) {
    addFloats(name, UniformValue::Kind::Float, &v, 1, 1);
}

void UniformList::addInt(UniformName name, int v) {
    UniformValue u;
    u.name = name.text;
    u.id = name.id;
    u.kind = UniformValue::Kind::Int;
    u.intValue = v;
    // The value sits in the record itself; the marker tells data() to leave the record's pointer
    // alone.
    offsets_.push_back(kExternal);
    values_.push_back(u);
}

void UniformList::addVec4(UniformName name, const Vector4& v) {
    addFloats(name, UniformValue::Kind::Vec4, glm::value_ptr(v), 4, 1);
}

void UniformList::addMat3(UniformName name, const Matrix3x3& m) {
    addFloats(name, UniformValue::Kind::Mat3, glm::value_ptr(m), 9, 1);
}

void UniformList::addMat4(UniformName name, const Matrix4x4& m) {
    addFloats(name, UniformValue::Kind::Mat4, glm::value_ptr(m), 16, 1);
}

void UniformList::addVec4Array(UniformName name, const Vector4* values, int count) {
    // Reads values[0], so the array needs at least one element; a count of 3 copies 12 floats.
    addFloats(name, UniformValue::Kind::Vec4Array, glm::value_ptr(values[0]),
              static_cast<size_t>(count) * 4, count);
}

void UniformList::addMat4ArrayExternal(UniformName name, const float* data, int count) {
    UniformValue u;
    u.name = name.text;
    u.id = name.id;
    u.kind = UniformValue::Kind::Mat4Array;
    u.data = data;
    u.count = count;
    offsets_.push_back(kExternal);
    values_.push_back(u);
}

void UniformList::addTexture(UniformName name, GpuHandle texture, bool cube) {
    UniformValue u;
    u.name = name.text;
    u.id = name.id;
    u.kind = UniformValue::Kind::Texture;
    u.texture = texture;
    u.textureIsCube = cube;
    offsets_.push_back(kExternal);
    values_.push_back(u);
}

void UniformList::append(const UniformValue* values, size_t count) {
    values_.insert(values_.end(), values, values + count);
    // The copied records keep the pointers they came with, so the list they come from must have
    // been through data() first.
    offsets_.insert(offsets_.end(), count, kExternal);
}

const UniformValue* UniformList::data() {
    for (size_t i = 0; i < values_.size(); ++i) {
        if (offsets_[i] != kExternal) {
            values_[i].data = floats_.data() + offsets_[i];
        }
    }
    return values_.data();
}

const char* UniformList::scaleOffsetName(std::string_view textureName) {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    // Node-based, so the names handed out never move; hashed, as every texture of every draw
    // asks.
    static auto* names = new std::unordered_map<std::string, std::string, Hash, std::equal_to<>>();
    auto it = names->find(textureName);
    // The joined name is built on the first request only: "_MainTex" gives "_MainTex_ST".
    if (it == names->end()) {
        it = names->emplace(std::string(textureName), std::string(textureName) + "_ST").first;
    }
    return it->second.c_str();
}

}  // namespace engine

/*
 * Stores a material's overrides on top of its shader's declared defaults. Setters write typed
 * values by name, getters look for a value of a fitting type and then fall back to the shader or a
 * fixed default, and texture scale and offset are kept in a map of their own. Setters compare
 * first and call changed() when something really differs, which is what tells draws to resolve the
 * material again. Code that writes these maps directly has to do the same.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {
namespace {

std::string stKey(std::string_view name) {
    return std::string(name) + "_ST";
}

// Any name other than "black" and "bump" gives white, including an empty or misspelt one.
std::shared_ptr<Texture> defaultTexture(const std::string& which) {
    if (which == "black") {
        return Texture2D::black();
    }
    if (which == "bump") {
        return Texture2D::flatNormal();
    }
    return Texture2D::white();
}

}  // namespace

// Scale (xy) and offset (zw) of a texture, "NAME_ST": a value set by setTextureScale/Offset, else
// one set by setVector, else the shader's declared vector of that name, else (1, 1, 0, 0).
static Vector4 textureTransformOf(const Material& m, std::string_view name) {
    const std::string key = stKey(name);
    if (auto it = m.textureTransforms().find(key); it != m.textureTransforms().end()) {
        return it->second;
    }
    // A value of another type under this key, such as a float, is passed over and the search goes
    // on to the shader.
    if (auto it = m.values().find(key); it != m.values().end()) {
        if (const Vector4* v = std::get_if<Vector4>(&it->second)) {
            return *v;
        }
    }
    if (m.shader()) {
        if (const ShaderProperty* p = m.shader()->property(key);
            p != nullptr && p->type == ShaderProperty::Type::Vector) {
            return p->defaultValue;
        }
    }
    return {1, 1, 0, 0};
}

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {}

// Scripts set the same values every frame: an equal value is left alone, so it neither
// allocates a key nor makes draws resolve the material again.
template <class V>
void Material::assign(std::string_view name, V&& value) {
    using T = std::decay_t<V>;
    if (auto it = values_.find(name); it != values_.end()) {
        // Equality counts only within the same type: a float stored where a Vector4 was always
        // replaces it. The type of a property is simply that of the last value set.
        if (const T* old = std::get_if<T>(&it->second); old != nullptr && *old == value) {
            return;
        }
        it->second = Value(std::forward<V>(value));
    } else {
        values_.emplace(std::string(name), Value(std::forward<V>(value)));
    }
    changed();
}

// Compares pointers, not contents. Values, keywords and texture transforms set earlier are kept
// and apply to the new shader by name.
void Material::setShader(std::shared_ptr<Shader> shader) {
    if (shader != shader_) {
        shader_ = std::move(shader);
        changed();
    }
}

int Material::effectiveRenderQueue() const {
    // Zero and above is an explicit queue; a negative value defers to the shader, or to 2000 when
    // there is none.
    if (renderQueue >= 0) {
        return renderQueue;
    }
    return shader_ ? shader_->renderQueue() : 2000;
}

// True for a value set here even if the shader doesn't declare it, and for a declared property
// even if it was never set.
bool Material::hasProperty(std::string_view name) const {
    if (values_.contains(name) || textureST_.contains(name)) {
        return true;
    }
    if (!shader_) {
        return false;
    }
    if (shader_->property(name) != nullptr) {
        return true;
    }
    // "_MainTex_ST" exists wherever the texture "_MainTex" does.
    if (name.size() > 3 && name.ends_with("_ST")) {
        // "_MainTex_ST" has 11 characters, so the first 8, "_MainTex", are looked up. The size
        // check above rules out a bare "_ST", which would leave an empty name.
        const ShaderProperty* p = shader_->property(name.substr(0, name.size() - 3));
        return p != nullptr && p->type == ShaderProperty::Type::Texture;
    }
    return false;
}

void Material::setFloat(std::string_view name, float v) {
    assign(name, v);
}

// Stored as a Vector4, so setColor and setVector share one entry per name and either getter can
// read it.
void Material::setColor(std::string_view name, const Color& c) {
    assign(name, c.toVector());
}

void Material::setVector(std::string_view name, const Vector4& v) {
    assign(name, v);
}

void Material::setMatrix(std::string_view name, const Matrix4x4& m) {
    assign(name, m);
}

// Keeps at most as many matrices as the shader declares. The limit applies only when the shader is
// already set and declares a matrix array with a positive size; otherwise the whole array is kept.
void Material::setMatrixArray(std::string_view name, const std::vector<Matrix4x4>& ms) {
    size_t keep = ms.size();
    if (shader_) {
        if (const ShaderProperty* p = shader_->property(name);
            p != nullptr && p->type == ShaderProperty::Type::MatrixArray && p->arraySize > 0 &&
            ms.size() > static_cast<size_t>(p->arraySize)) {
            Log::engineWarning("material \"" + this->name + "\": " + std::to_string(ms.size()) +
                               " matrices for " + std::string(name) + "[" +
                               std::to_string(p->arraySize) + "] of shader " + shader_->name() +
                               "; the rest are dropped");
            keep = static_cast<size_t>(p->arraySize);
        }
    }
    // End of the part to keep: 70 matrices against a declared size of 64 give begin + 64, and the
    // last 6 are ignored below.
    const auto kept = ms.begin() + static_cast<std::ptrdiff_t>(keep);
    // Set every frame by some components: overwrite the array in place.
    if (auto it = values_.find(name); it != values_.end()) {
        if (auto* old = std::get_if<std::vector<Matrix4x4>>(&it->second)) {
            // The form with two end iterators also compares lengths, so a shorter or longer array
            // counts as a change. Assigning in place can reuse the vector's memory.
            if (!std::equal(old->begin(), old->end(), ms.begin(), kept)) {
                old->assign(ms.begin(), kept);
                changed();
            }
            return;
        }
    }
    // Reached when the name is new or holds another type, which assign then replaces.
    assign(name, std::vector<Matrix4x4>(ms.begin(), kept));
}

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> t) {
    assign(name, std::move(t));
}

void Material::setTextureScale(std::string_view name, const Vector2& s) {
    const std::string key = stKey(name);
    // Scale and offset share one vector, so the current one is read whole and just its half is
    // replaced. If setVector gave (2, 2, 0.5, 0), a scale of (3, 3) stores (3, 3, 0.5, 0).
    Vector4 st = textureTransformOf(*this, name);
    st.x = s.x;
    st.y = s.y;
    setTextureTransform(key, st);
}

void Material::setTextureOffset(std::string_view name, const Vector2& o) {
    const std::string key = stKey(name);
    Vector4 st = textureTransformOf(*this, name);
    st.z = o.x;
    st.w = o.y;
    setTextureTransform(key, st);
}

// A stored vector answers with its x. A value of any other type is ignored, and the x of the
// shader's default is used if the name is declared, else 0.
float Material::getFloat(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) {
        if (const float* f = std::get_if<float>(&it->second)) {
            return *f;
        }
        if (const Vector4* v = std::get_if<Vector4>(&it->second)) {
            return v->x;
        }
    }
    if (shader_) {
        if (const ShaderProperty* p = shader_->property(name)) {
            return p->defaultValue.x;
        }
    }
    return 0.0f;
}

Vector4 Material::getVector(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) {
        if (const Vector4* v = std::get_if<Vector4>(&it->second)) {
            return *v;
        }
        // A float fills x and leaves the rest at zero: 0.5 reads as (0.5, 0, 0, 0).
        if (const float* f = std::get_if<float>(&it->second)) {
            return {*f, 0, 0, 0};
        }
    }
    // Lets a "NAME_ST" vector be read back after setTextureScale or setTextureOffset, which store
    // it outside values_. A fitting entry in values_ is found first.
    if (auto it = textureST_.find(name); it != textureST_.end()) {
        return it->second;
    }
    if (shader_) {
        if (const ShaderProperty* p = shader_->property(name)) {
            return p->defaultValue;
        }
    }
    return Vector4(0.0f);
}

Color Material::getColor(std::string_view name) const {
    // Checked separately because getVector returns zeros for an unknown name, which can't be told
    // apart from a colour that really is zero.
    const bool known = values_.contains(name) || (shader_ && shader_->property(name) != nullptr);
    if (!known) {
        // Neither set nor declared: white, which leaves whatever it tints unchanged.
        return {1, 1, 1, 1};
    }
    const Vector4 v = getVector(name);
    return {v.x, v.y, v.z, v.w};
}

Matrix4x4 Material::getMatrix(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) {
        if (const Matrix4x4* m = std::get_if<Matrix4x4>(&it->second)) {
            return *m;
        }
    }
    return Matrix4x4(1.0f);
}

// Returns a pointer into the stored value, or null if the name is unset or holds another type. A
// later setMatrixArray may change the contents under it, and setting another type ends its life,
// so it shouldn't be kept.
const std::vector<Matrix4x4>* Material::getMatrixArray(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) {
        return std::get_if<std::vector<Matrix4x4>>(&it->second);
    }
    return nullptr;
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) {
        // A null texture counts as unset, so setTexture with nothing brings the shader's default
        // back. If the shader declares no texture of this name, the result is null.
        if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&it->second); t && *t) {
            return *t;
        }
    }
    // Unset (or set to nothing): the shader's declared default.
    if (shader_) {
        if (const ShaderProperty* p = shader_->property(name);
            p != nullptr && p->type == ShaderProperty::Type::Texture) {
            return defaultTexture(p->defaultTexture);
        }
    }
    return nullptr;
}

Vector2 Material::getTextureScale(std::string_view name) const {
    const Vector4 st = textureTransformOf(*this, name);
    return {st.x, st.y};
}

Vector2 Material::getTextureOffset(std::string_view name) const {
    const Vector4 st = textureTransformOf(*this, name);
    return {st.z, st.w};
}

// Expects the full "NAME_ST" key, already built by the caller. An equal transform returns early,
// so setting it every frame doesn't trigger changed().
void Material::setTextureTransform(const std::string& key, const Vector4& st) {
    if (auto it = textureST_.find(key); it != textureST_.end()) {
        if (it->second == st) {
            return;
        }
        it->second = st;
    } else {
        textureST_.emplace(key, st);
    }
    changed();
}

void Material::enableKeyword(std::string_view k) {
    // An empty or already enabled keyword is ignored, so repeating the call doesn't make draws
    // resolve the material again.
    if (!k.empty() && !keywords_.contains(k)) {
        keywords_.emplace(k);
        changed();
    }
}

void Material::disableKeyword(std::string_view k) {
    if (auto it = keywords_.find(k); it != keywords_.end()) {
        // Erased through the iterator, since the lookup takes a string_view and this avoids
        // building a string key for the erase.
        keywords_.erase(it);
        changed();
    }
}

bool Material::isKeywordEnabled(std::string_view k) const {
    return keywords_.contains(k);
}

}  // namespace engine

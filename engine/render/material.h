#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/render/material_uniforms.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

// A shader with property values and keywords. Shared asset (std::shared_ptr); renderers hand out
// per-object copies on request.
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    // Copies the maps and keywords, so later sets on one material do not show in the other, while
    // the shader and textures stay shared through their pointers.
    Material(const Material& other) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void setShader(std::shared_ptr<Shader> shader);
    int renderQueue = -1;  // -1: the shader's queue
    int effectiveRenderQueue() const;

    // True when the shader declares the property or a value was set under that name.
    bool hasProperty(std::string_view name) const;

    void setFloat(std::string_view name, float v);
    void setInt(std::string_view name, int v) { setFloat(name, static_cast<float>(v)); }
    void setColor(std::string_view name, const Color& c);
    void setVector(std::string_view name, const Vector4& v);
    void setMatrix(std::string_view name, const Matrix4x4& m);
    void setMatrixArray(std::string_view name, const std::vector<Matrix4x4>& ms);
    void setTexture(std::string_view name, std::shared_ptr<Texture> t);
    void setTextureScale(std::string_view name, const Vector2& s);
    void setTextureOffset(std::string_view name, const Vector2& o);

    float getFloat(std::string_view name) const;
    Color getColor(std::string_view name) const;
    Vector4 getVector(std::string_view name) const;
    Matrix4x4 getMatrix(std::string_view name) const;
    // Null when no matrix array is stored under the name.
    const std::vector<Matrix4x4>* getMatrixArray(std::string_view name) const;
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    Vector2 getTextureScale(std::string_view name) const;
    Vector2 getTextureOffset(std::string_view name) const;

    // Shorthands for "_MainTex" and "_Color".
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> t) { setTexture("_MainTex", std::move(t)); }
    Color color() const { return getColor("_Color"); }
    void setColorMain(const Color& c) { setColor("_Color", c); }

    void enableKeyword(std::string_view k);
    void disableKeyword(std::string_view k);
    bool isKeywordEnabled(std::string_view k) const;
    const std::set<std::string, std::less<>>& keywords() const { return keywords_; }

    using Value =
        std::variant<float, Vector4, Matrix4x4, std::vector<Matrix4x4>, std::shared_ptr<Texture>>;
    // Values set on this material (shader defaults are not listed).
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }
    // Keyed by the suffixed name: the entry for "_MainTex" is under "_MainTex_ST".
    const std::map<std::string, Vector4, std::less<>>& textureTransforms() const {
        return textureST_;
    }

    // Changes whenever a value, texture transform, keyword or the shader changes; setting what
    // is already there changes nothing.
    uint64_t version() const { return version_; }
    // This material's uniforms as draws resolve them.
    MaterialUniforms& uniforms() const { return uniforms_.get(); }

private:
    template <class V>
    void assign(std::string_view name, V&& value);
    void changed() { ++version_; }
    void setTextureTransform(const std::string& key, const Vector4& st);

    std::shared_ptr<Shader> shader_;
    std::map<std::string, Value, std::less<>> values_;
    std::map<std::string, Vector4, std::less<>> textureST_;  // xy scale, zw offset
    std::set<std::string, std::less<>> keywords_;
    uint64_t version_ = 1;
    mutable MaterialUniformsSlot uniforms_;
};

}  // namespace engine

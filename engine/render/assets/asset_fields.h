#pragma once

// Scene-data fields that hold render assets. A component's .cpp includes this (instead of, or
// beside, engine/core/field_traits.h) to reflect fields of these types:
//   std::shared_ptr<Shader>    "shader:Standard"
//   std::shared_ptr<Mesh>      "mesh:box" | "mesh:sphere" | "mesh:plane" | "mesh:quad" |
//                              "mesh:cylinder" | "gen:ID" (a generated Mesh)
//   std::shared_ptr<Texture>   "texture:white" | "texture:black" | "texture:bump" | "gen:ID"
//                              (a generated Texture, or Texture2D)
//   std::shared_ptr<Material>  an object {"shader": "Standard", "name": "Rock",
//                              "colors": {"_Color": [r, g, b, a]}, "floats": {"_Glossiness": 0.2},
//                              "vectors": {"_Offset": [x, y, z, w]},
//                              "textures": {"_MainTex": "gen:rock"},
//                              "textureScale": {"_MainTex": [4, 4]},
//                              "textureOffset": {"_MainTex": [0, 0.5]},
//                              "keywords": ["FOG_ON"], "renderQueue": 2000}
//                              or "material:NAME", the same object in assets/materials/NAME.json
//                              (one shared Material per file unless it refers to "gen:" assets)
//   and std::vector of any of these (engine/core/field_traits.h).
// null reads as no asset. Malformed values throw FieldError naming what was expected.
// Generated assets are looked up with FieldContext::findAsset("gen", ID, typeid(Mesh)) (or
// Texture, Texture2D, Material): generators register them under those types.
#include <memory>

#include "engine/core/field_traits.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"

namespace engine {

// Registers the "shader", "mesh", "texture" and "material" kinds with Assets::addResolver, so
// Assets::resolve (and the scene builder) find them. Safe to call more than once.
void registerRenderAssetKinds();

// The shared built-in mesh of that name (box, sphere, plane, quad, cylinder), else null.
std::shared_ptr<Mesh> builtinMesh(std::string_view name);
// The shared texture of that name (white, black, bump), else null.
std::shared_ptr<Texture> builtinTexture(std::string_view name);
// Reads a material object as described above; `ctx` resolves "gen:" textures (null: none).
std::shared_ptr<Material> readMaterialJson(const nlohmann::json& v, const FieldContext* ctx);
// assets/materials/NAME.json as a material.
std::shared_ptr<Material> loadMaterialFile(std::string_view name, const FieldContext* ctx);

template <>
struct FieldTraits<std::shared_ptr<Shader>> {
    static void read(const nlohmann::json& v, std::shared_ptr<Shader>& out,
                     const FieldContext& ctx);
    static void write(const std::shared_ptr<Shader>& f, nlohmann::json& out);
};

template <>
struct FieldTraits<std::shared_ptr<Mesh>> {
    static void read(const nlohmann::json& v, std::shared_ptr<Mesh>& out, const FieldContext& ctx);
    static void write(const std::shared_ptr<Mesh>& f, nlohmann::json& out);
};

template <>
struct FieldTraits<std::shared_ptr<Texture>> {
    static void read(const nlohmann::json& v, std::shared_ptr<Texture>& out,
                     const FieldContext& ctx);
    static void write(const std::shared_ptr<Texture>& f, nlohmann::json& out);
};

template <>
struct FieldTraits<std::shared_ptr<Material>> {
    static void read(const nlohmann::json& v, std::shared_ptr<Material>& out,
                     const FieldContext& ctx);
    static void write(const std::shared_ptr<Material>& f, nlohmann::json& out);
};

}  // namespace engine

/*
 * Turns JSON values into shaders, meshes, textures and materials, and writes them back as JSON. A
 * string reference is split into kind and name; "gen" goes to the caller's FieldContext, while
 * shader, mesh and texture names ask the context first and then fall back to a direct lookup. A
 * material object has its keys checked, then its entries read through the same FieldTraits, so
 * textures inside it follow the same reference rules. Material files and built-in meshes sit in
 * two process-wide caches, each behind its own mutex. Errors travel up as FieldError and gain the
 * property or file name on the way; the "material" resolver is where one becomes a log line and
 * null.
 */
#include "engine/render/assets/asset_fields.h"

#include <map>
#include <mutex>
#include <typeindex>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_document.h"

namespace engine {
namespace {

using nlohmann::json;

// The two halves of a reference: "mesh:box" gives kind "mesh" and name "box". Neither is empty,
// because splitRef refuses a string with nothing on one side of the colon.
struct AssetRef {
    std::string kind;
    std::string name;
};

// "kind:name" of a string value, or a FieldError saying what was expected.
AssetRef splitRef(const json& v, const char* expected) {
    if (!v.is_string()) {
        detail::fieldTypeError(expected, v);
    }
    const std::string s = v.get<std::string>();
    // Only the first colon splits, so "gen:a:b" is kind "gen" with name "a:b". "box", ":box" and
    // "mesh:" are all refused by the test below.
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) {
        detail::fieldTypeError(expected, v);
    }
    return {s.substr(0, colon), s.substr(colon + 1)};
}

std::string quoted(const std::string& kind, const std::string& name) {
    return "\"" + kind + ":" + name + "\"";
}

// Generated assets by type; a texture may be registered as a Texture or a Texture2D.
template <class T>
std::shared_ptr<T> generated(const FieldContext& ctx, const std::string& id, const char* what) {
    // The lookup is by exact type, and the static cast below depends on it: a shared_ptr<void>
    // carries nothing to check T against.
    std::shared_ptr<void> p = ctx.findAsset("gen", id, typeid(T));
    if (!p) {
        throw FieldError{"no generated " + std::string(what) + " \"gen:" + id + "\""};
    }
    return std::static_pointer_cast<T>(p);
}

// Looks for a Texture first and then for a Texture2D, which converts to its base on return. The
// two lookups are separate because findAsset matches on the type it is given.
std::shared_ptr<Texture> generatedTexture(const FieldContext& ctx, const std::string& id) {
    try {
        return generated<Texture>(ctx, id, "texture");
    } catch (const FieldError& first) {
        try {
            return generated<Texture2D>(ctx, id, "texture");
        } catch (const FieldError&) {
            // A bare rethrow here would pass on the inner error; naming `first` reports the one
            // from the Texture lookup.
            throw first;
        }
    }
}

// The context of a material read outside a scene (a resolver call): no objects, no "gen:".
class NoSceneContext : public FieldContext {
public:
    GameObject* findObject(std::string_view) const override { return nullptr; }
    std::shared_ptr<void> findAsset(std::string_view kind, std::string_view name,
                                    std::type_index type) const override {
        // Answering null would end in "no generated ...", which reads like a misspelt ID; this
        // message says that the scene is what is lacking.
        if (kind == "gen") {
            throw FieldError{"\"gen:" + std::string(name) +
                             "\" needs a scene (generated assets belong to one)"};
        }
        return Assets::resolve(kind, name, type);
    }
};

std::shared_ptr<Shader> shaderByName(const std::string& name, const FieldContext& ctx) {
    // The context is asked first, so what it holds under that name wins; Shader::find runs only
    // when it returns null.
    if (auto p = ctx.findAsset("shader", name, typeid(Shader))) {
        return std::static_pointer_cast<Shader>(p);
    }
    return Shader::find(name);
}

// Reads `v[key]` as an object of name → value, each through `read`, prefixing errors.
template <class Fn>
void forEachEntry(const json& v, const char* key, Fn&& read) {
    // An absent section is no error: each section read through here is optional.
    auto it = v.find(key);
    if (it == v.end()) {
        return;
    }
    if (!it->is_object()) {
        throw FieldError{std::string("\"") + key + "\" is an object of property name to value"};
    }
    for (auto e = it->begin(); e != it->end(); ++e) {
        try {
            read(e.key(), e.value());
        } catch (FieldError& err) {
            // The error is caught by reference and edited in place, so the bare throw sends on the
            // longer message. A bad number under "floats" for "_Glossiness" comes out as
            // "floats._Glossiness: ...".
            err.message = std::string(key) + "." + e.key() + ": " + err.message;
            throw;
        }
    }
}

// Decides whether a loaded material file may be cached. It looks at the parsed JSON because the
// finished Material no longer shows which textures came from "gen:" references, and only at
// "textures" because no other section reads such references. A single "gen:" entry is enough.
bool refersToGenerated(const json& v) {
    auto it = v.find("textures");
    if (it == v.end() || !it->is_object()) {
        return false;
    }
    for (const auto& t : *it) {
        if (t.is_string() && t.get<std::string>().starts_with("gen:")) {
            return true;
        }
    }
    return false;
}

// Materials already loaded, keyed by the path of their file. The entries own their materials and
// nothing here removes one, so a cached material lives on after its last user, and a later change
// to its file is not picked up.
struct MaterialCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> byPath;
};

MaterialCache& materialCache() {
    // Allocated on first use and never deleted, so the cached materials run no destructors while
    // the program's statics are being torn down.
    static auto* cache = new MaterialCache();
    return *cache;
}

// Built-in meshes made so far, by name. The std::less<> comparator lets builtinMesh search with a
// string_view without building a string.
struct BuiltinMeshes {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> byName;
};

BuiltinMeshes& builtinMeshes() {
    static auto* b = new BuiltinMeshes();
    return *b;
}

// "box" when `m` is the shared built-in box, and so on; empty otherwise.
std::string builtinMeshName(const std::shared_ptr<Mesh>& m) {
    // Compares pointers, not contents: a copy of the box is not the built-in box. A built-in that
    // has not been requested yet is not in the map and cannot match.
    BuiltinMeshes& b = builtinMeshes();
    std::lock_guard lock(b.mutex);
    for (const auto& [name, mesh] : b.byName) {
        if (mesh == m) {
            return name;
        }
    }
    return {};
}

}  // namespace

std::shared_ptr<Mesh> builtinMesh(std::string_view name) {
    // The lock is held while the mesh is built, so two threads asking for "box" at once get the
    // same object, which builtinMeshName relies on. The builders called below must not come back
    // into this function or builtinMeshName, as the mutex is not recursive.
    BuiltinMeshes& b = builtinMeshes();
    std::lock_guard lock(b.mutex);
    auto* cache = &b.byName;
    if (auto it = cache->find(name); it != cache->end()) {
        return it->second;
    }
    std::shared_ptr<Mesh> m;
    if (name == "box") {
        m = meshes::box();
    } else if (name == "sphere") {
        m = meshes::sphere();
    } else if (name == "plane") {
        m = meshes::plane();
    } else if (name == "quad") {
        m = meshes::quad();
    } else if (name == "cylinder") {
        m = meshes::cylinder();
    } else {
        // Leaves before the map is touched, so unknown names add no null entries.
        return nullptr;
    }
    (*cache)[std::string(name)] = m;
    return m;
}

// Nothing is cached here. The Texture write below compares these results by pointer, so it needs
// each Texture2D function to give the same object on every call.
std::shared_ptr<Texture> builtinTexture(std::string_view name) {
    if (name == "white") {
        return Texture2D::white();
    }
    if (name == "black") {
        return Texture2D::black();
    }
    if (name == "bump") {
        return Texture2D::flatNormal();
    }
    return nullptr;
}

// Checks all keys, finds the shader, then fills a new Material section by section in the order
// below, whatever the order in the JSON. The shader comes first because the Material is built from
// it. Any failure throws, so the caller gets a finished material or none.
std::shared_ptr<Material> readMaterialJson(const json& v, const FieldContext* ctxIn) {
    // Must outlive `ctx`, which may refer to it; the lambdas below also use `ctx`, but only while
    // this call runs.
    const NoSceneContext noScene;
    const FieldContext& ctx = ctxIn != nullptr ? *ctxIn : noScene;
    if (!v.is_object()) {
        detail::fieldTypeError("a material object {\"shader\": ...} or \"material:NAME\"", v);
    }
    // A key has to be listed here as well as read below, or materials that use it are refused. The
    // message further down repeats the list and needs the same change.
    static const char* const keys[] = {"shader",   "name",       "colors",       "floats",
                                       "vectors",  "textures",   "textureScale", "textureOffset",
                                       "keywords", "renderQueue"};
    // Without this check a misspelt key such as "colour" would be ignored and the material would
    // just look wrong. The first unknown key ends the read.
    for (auto it = v.begin(); it != v.end(); ++it) {
        bool known = false;
        for (const char* k : keys) {
            known |= it.key() == k;
        }
        if (!known) {
            throw FieldError{"unknown material key \"" + it.key() +
                             "\" (shader, name, colors, floats, vectors, textures, textureScale, "
                             "textureOffset, keywords, renderQueue)"};
        }
    }
    auto s = v.find("shader");
    if (s == v.end()) {
        throw FieldError{"a material needs \"shader\": \"NAME\""};
    }
    // The type is tested before get<std::string>(), which on a number would throw the JSON
    // library's own exception instead of a FieldError.
    if (!s->is_string() || s->get<std::string>().empty()) {
        throw FieldError{"\"shader\": expected a shader name such as \"Standard\", found " +
                         s->dump()};
    }
    std::string shaderName = s->get<std::string>();
    // Both "Standard" and "shader:Standard" are accepted; 7 is the length of "shader:".
    if (shaderName.starts_with("shader:")) {
        shaderName = shaderName.substr(7);
    }
    std::shared_ptr<Shader> shader = shaderByName(shaderName, ctx);
    if (!shader) {
        throw FieldError{"no shader \"" + shaderName + "\""};
    }
    auto m = std::make_shared<Material>(shader);
    if (auto n = v.find("name"); n != v.end()) {
        if (!n->is_string()) {
            throw FieldError{"\"name\": expected a text, found " + n->dump()};
        }
        m->name = n->get<std::string>();
    }
    forEachEntry(v, "colors", [&](const std::string& k, const json& e) {
        Color c;
        FieldTraits<Color>::read(e, c, ctx);
        m->setColor(k, c);
    });
    forEachEntry(v, "floats", [&](const std::string& k, const json& e) {
        float f = 0;
        FieldTraits<float>::read(e, f, ctx);
        m->setFloat(k, f);
    });
    forEachEntry(v, "vectors", [&](const std::string& k, const json& e) {
        Vector4 x;
        FieldTraits<Vector4>::read(e, x, ctx);
        m->setVector(k, x);
    });
    // JSON null reads as no texture and is still handed to setTexture. Without a scene,
    // {"_MainTex": "gen:rock"} fails in NoSceneContext and surfaces as: textures._MainTex:
    // "gen:rock" needs a scene (generated assets belong to one).
    forEachEntry(v, "textures", [&](const std::string& k, const json& e) {
        std::shared_ptr<Texture> t;
        FieldTraits<std::shared_ptr<Texture>>::read(e, t, ctx);
        m->setTexture(k, std::move(t));
    });
    forEachEntry(v, "textureScale", [&](const std::string& k, const json& e) {
        Vector2 x;
        FieldTraits<Vector2>::read(e, x, ctx);
        m->setTextureScale(k, x);
    });
    forEachEntry(v, "textureOffset", [&](const std::string& k, const json& e) {
        Vector2 x;
        FieldTraits<Vector2>::read(e, x, ctx);
        m->setTextureOffset(k, x);
    });
    // A list of names rather than an object, so it does not go through forEachEntry and checks
    // each element itself.
    if (auto k = v.find("keywords"); k != v.end()) {
        if (!k->is_array()) {
            throw FieldError{"\"keywords\": expected a list of keyword names, found " + k->dump()};
        }
        for (const auto& w : *k) {
            if (!w.is_string() || w.get<std::string>().empty()) {
                throw FieldError{"\"keywords\": expected keyword names, found " + w.dump()};
            }
            m->enableKeyword(w.get<std::string>());
        }
    }
    if (auto q = v.find("renderQueue"); q != v.end()) {
        int queue = 0;
        // A single value, not a section, so the prefix that forEachEntry would add is put on by
        // hand.
        try {
            FieldTraits<int>::read(*q, queue, ctx);
        } catch (FieldError& e) {
            e.message = "renderQueue: " + e.message;
            throw;
        }
        // -1 passes and means the shader's own queue, 0 and above are taken as given, and -2 is
        // refused.
        if (queue < -1) {
            throw FieldError{"renderQueue: expected -1 (the shader's) or a queue number, found " +
                             q->dump()};
        }
        m->renderQueue = queue;
    }
    return m;
}

// Answers from the cache when it can, otherwise reads, parses and builds the material. `ctx` plays
// no part on a cache hit, which holds only because materials that depend on a scene's generated
// textures are never stored.
std::shared_ptr<Material> loadMaterialFile(std::string_view name, const FieldContext* ctx) {
    const auto path = Assets::file("materials", name, ".json");
    if (!path) {
        throw FieldError{"bad material name \"" + std::string(name) + "\""};
    }
    const std::string key = path->string();
    MaterialCache& cache = materialCache();
    {
        // The lock is released before the file is read, so slow disk work does not hold up lookups
        // of other materials.
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.byPath.find(key); it != cache.byPath.end()) {
            return it->second;
        }
    }
    std::string error;
    const auto text = Assets::readText(*path, &error);
    if (!text) {
        throw FieldError{"no material \"" + std::string(name) + "\": " + error};
    }
    const std::string label = "materials/" + std::string(name) + ".json";
    json j;
    try {
        // Whatever the parser throws is repackaged as a FieldError, the one type that the resolver
        // for "material" catches.
        j = parseJsonText(*text, label);
    } catch (const std::exception& e) {
        throw FieldError{e.what()};
    }
    std::shared_ptr<Material> m;
    try {
        m = readMaterialJson(j, ctx);
    } catch (FieldError& e) {
        e.message = label + ": " + e.message;
        throw;
    }
    // Done after reading, so a "name" in the file wins and only an unnamed material takes the name
    // of its file.
    if (m->name.empty()) {
        m->name = std::string(name);
    }
    if (!refersToGenerated(j)) {
        // One shared material per file; with "gen:" textures it belongs to its scene instead.
        std::lock_guard lock(cache.mutex);
        cache.byPath.emplace(key, m);
    }
    return m;
}

void registerRenderAssetKinds() {
    Assets::addResolver("shader",
                        [](std::string_view name, std::type_index type) -> std::shared_ptr<void> {
                            // The type is tested before anything is returned: the result loses its
                            // type as shared_ptr<void>, and callers cast it straight back to the
                            // type they asked for.
                            if (type != typeid(Shader)) {
                                return nullptr;
                            }
                            return Shader::find(name);
                        });
    Assets::addResolver("mesh",
                        [](std::string_view name, std::type_index type) -> std::shared_ptr<void> {
                            if (type != typeid(Mesh)) {
                                return nullptr;
                            }
                            return builtinMesh(name);
                        });
    Assets::addResolver("texture",
                        [](std::string_view name, std::type_index type) -> std::shared_ptr<void> {
                            if (type == typeid(Texture)) {
                                return builtinTexture(name);
                            }
                            if (type == typeid(Texture2D)) {
                                // The pointer has to be a Texture2D pointer before it becomes
                                // void, since the caller casts it back to Texture2D and not to the
                                // base. The dynamic cast gives null for a texture of another
                                // class.
                                return std::dynamic_pointer_cast<Texture2D>(builtinTexture(name));
                            }
                            return nullptr;
                        });
    Assets::addResolver(
        "material", [](std::string_view name, std::type_index type) -> std::shared_ptr<void> {
            if (type != typeid(Material)) {
                return nullptr;
            }
            try {
                // A resolver is given no scene, so a file with "gen:" textures fails here, is
                // logged and resolves to null. The same file loads through FieldTraits, which
                // passes the scene's context.
                return loadMaterialFile(name, nullptr);
            } catch (const FieldError& e) {
                Log::engineError("material \"" + std::string(name) + "\": " + e.message);
                return nullptr;
            }
        });
}

// ---- FieldTraits ----

void FieldTraits<std::shared_ptr<Shader>>::read(const json& v, std::shared_ptr<Shader>& out,
                                                const FieldContext& ctx) {
    // Null clears the field. Every other path assigns `out` only at the end, so a read that throws
    // leaves the field as it was.
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    const char* expected = "a shader reference such as \"shader:Standard\"";
    const AssetRef r = splitRef(v, expected);
    if (r.kind != "shader") {
        detail::fieldTypeError(expected, v);
    }
    auto s = shaderByName(r.name, ctx);
    if (!s) {
        throw FieldError{"no shader " + quoted(r.kind, r.name)};
    }
    out = std::move(s);
}

void FieldTraits<std::shared_ptr<Shader>>::write(const std::shared_ptr<Shader>& f, json& out) {
    // The "shader:" prefix is needed for the read above to take the value back.
    out = f ? json("shader:" + f->name()) : json(nullptr);
}

void FieldTraits<std::shared_ptr<Mesh>>::read(const json& v, std::shared_ptr<Mesh>& out,
                                              const FieldContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    const char* expected = "a mesh reference such as \"mesh:box\" or \"gen:ID\"";
    const AssetRef r = splitRef(v, expected);
    // Generated meshes belong to the context alone: an unknown ID throws and never falls back to a
    // built-in of the same name.
    if (r.kind == "gen") {
        out = generated<Mesh>(ctx, r.name, "mesh");
        return;
    }
    if (r.kind != "mesh") {
        detail::fieldTypeError(expected, v);
    }
    std::shared_ptr<Mesh> m;
    if (auto p = ctx.findAsset("mesh", r.name, typeid(Mesh))) {
        m = std::static_pointer_cast<Mesh>(p);
    } else {
        m = builtinMesh(r.name);
    }
    if (!m) {
        throw FieldError{
            "no mesh " + quoted(r.kind, r.name) +
            " (mesh:box, mesh:sphere, mesh:plane, mesh:quad, mesh:cylinder or gen:ID)"};
    }
    out = std::move(m);
}

void FieldTraits<std::shared_ptr<Mesh>>::write(const std::shared_ptr<Mesh>& f, json& out) {
    if (!f) {
        out = nullptr;
        return;
    }
    // Only the shared built-in itself is written as "mesh:box"; a copy of it is another object and
    // goes out under its plain name.
    if (const std::string builtin = builtinMeshName(f); !builtin.empty()) {
        out = "mesh:" + builtin;
        return;
    }
    out = f->name;  // a generated or built mesh: its name, for reading, not re-loading
}

void FieldTraits<std::shared_ptr<Texture>>::read(const json& v, std::shared_ptr<Texture>& out,
                                                 const FieldContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    const char* expected =
        "a texture reference such as \"texture:white\", \"texture:black\", \"texture:bump\" or "
        "\"gen:ID\"";
    const AssetRef r = splitRef(v, expected);
    if (r.kind == "gen") {
        out = generatedTexture(ctx, r.name);
        return;
    }
    if (r.kind != "texture") {
        detail::fieldTypeError(expected, v);
    }
    std::shared_ptr<Texture> t;
    if (auto p = ctx.findAsset("texture", r.name, typeid(Texture))) {
        t = std::static_pointer_cast<Texture>(p);
    } else {
        t = builtinTexture(r.name);
    }
    if (!t) {
        throw FieldError{"no texture " + quoted(r.kind, r.name) +
                         " (texture:white, texture:black, texture:bump or gen:ID)"};
    }
    out = std::move(t);
}

void FieldTraits<std::shared_ptr<Texture>>::write(const std::shared_ptr<Texture>& f, json& out) {
    if (!f) {
        out = nullptr;
        return;
    }
    // Matches by pointer, so a texture read from "texture:bump" is written as "texture:bump"
    // again.
    for (const char* n : {"white", "black", "bump"}) {
        if (builtinTexture(n) == f) {
            out = std::string("texture:") + n;
            return;
        }
    }
    // A bare name without a kind, as for meshes: it tells a reader what was there, but splitRef
    // refuses a string with no colon.
    out = f->name;
}

void FieldTraits<std::shared_ptr<Material>>::read(const json& v, std::shared_ptr<Material>& out,
                                                  const FieldContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    const char* expected = "a material object {\"shader\": ...} or \"material:NAME\"";
    // An inline object makes a new Material on every read, while "material:NAME" can give many
    // fields the same one.
    if (v.is_object()) {
        out = readMaterialJson(v, &ctx);
        return;
    }
    const AssetRef r = splitRef(v, expected);
    // The scene's context goes along so that "gen:" textures named in the file can be found.
    if (r.kind == "material") {
        out = loadMaterialFile(r.name, &ctx);
        return;
    }
    if (r.kind == "gen") {
        out = generated<Material>(ctx, r.name, "material");
        return;
    }
    detail::fieldTypeError(expected, v);
}

// Always writes the material out in full, so a field read from "material:NAME" comes back as an
// inline object. Sections appear only when they have an entry, because out["floats"] and its
// siblings are created by their first use.
void FieldTraits<std::shared_ptr<Material>>::write(const std::shared_ptr<Material>& f, json& out) {
    if (!f) {
        out = nullptr;
        return;
    }
    out = json::object();
    // The bare name is enough here, as readMaterialJson takes the shader with or without its
    // prefix.
    if (f->shader()) {
        out["shader"] = f->shader()->name();
    }
    if (!f->name.empty()) {
        out["name"] = f->name;
    }
    for (const auto& [name, value] : f->values()) {
        if (const float* x = std::get_if<float>(&value)) {
            out["floats"][name] = *x;
        } else if (const Vector4* x = std::get_if<Vector4>(&value)) {
            // Colours and vectors are both held as Vector4, so only the shader's declared property
            // type tells them apart. With no shader, or a property it does not declare, the value
            // goes under "vectors".
            const ShaderProperty* p = f->shader() ? f->shader()->property(name) : nullptr;
            const bool colour = p != nullptr && p->type == ShaderProperty::Type::Color;
            out[colour ? "colors" : "vectors"][name] = {x->x, x->y, x->z, x->w};
        } else if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&value)) {
            FieldTraits<std::shared_ptr<Texture>>::write(*t, out["textures"][name]);
        }
    }
    // Each transform packs the scale in x, y and the offset in z, w. "_MainTex_ST" with (4, 4, 0,
    // 0.5) becomes textureScale "_MainTex": [4, 4] and textureOffset "_MainTex": [0, 0.5].
    for (const auto& [key, st] : f->textureTransforms()) {
        const std::string tex = key.substr(0, key.size() - 3);  // drop "_ST"
        out["textureScale"][tex] = {st.x, st.y};
        out["textureOffset"][tex] = {st.z, st.w};
    }
    if (!f->keywords().empty()) {
        out["keywords"] = json::array();
        for (const auto& k : f->keywords()) {
            out["keywords"].push_back(k);
        }
    }
    // Queue 0 is a real value and is written; a negative one stands for the shader's queue and is
    // left out.
    if (f->renderQueue >= 0) {
        out["renderQueue"] = f->renderQueue;
    }
}

}  // namespace engine

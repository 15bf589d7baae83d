/*
 * Checks how asset references in JSON become shared pointers to shaders, meshes, textures and
 * materials, and how they are written back. Nearly every test goes through FieldTraits by way of
 * read, which returns the value, or readError, which returns the message of the expected
 * FieldError. The context passed along decides where "gen:" names are looked up: TestContext has a
 * table of generated assets, while EmptyContext has none. The shader library is shared state, so
 * it is cleared before and after each test, and the asset root points at the fixture folder or a
 * temporary one.
 */
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/render/assets/asset_fields.h"
#include "test_support.h"

namespace engine {
namespace {

using nlohmann::json;
using test::AssetRootScope;
using test::TempDir;

// Resolves "gen:" like the scene builder: missing ids and other types are errors.
class TestContext : public FieldContext {
public:
    // Pointers are stored as void along with the type they were stored as, since that is the only
    // type they may be cast back to. The transparent comparator std::less<> lets find take a
    // string_view without building a string.
    std::map<std::string, std::pair<std::shared_ptr<void>, std::type_index>, std::less<>> gen;

    GameObject* findObject(std::string_view) const override { return nullptr; }
    std::shared_ptr<void> findAsset(std::string_view kind, std::string_view name,
                                    std::type_index type) const override {
        if (kind == "gen") {
            auto it = gen.find(name);
            if (it == gen.end()) {
                throw FieldError{"no generated asset \"" + std::string(name) + "\""};
            }
            // An exact comparison: a Texture2D entry does not match a request for Texture,
            // although one derives from the other. Returning it anyway would let the caller cast
            // the void pointer to the wrong type.
            if (it->second.second != type) {
                throw FieldError{"generated asset \"" + std::string(name) +
                                 "\" is of another type"};
            }
            return it->second.first;
        }
        // Other kinds, such as mesh or shader, go to the resolvers registered with Assets.
        return Assets::resolve(kind, name, type);
    }
};

// A context that knows nothing, like FieldContext's default.
class EmptyContext : public FieldContext {
public:
    GameObject* findObject(std::string_view) const override { return nullptr; }
};

template <class T>
T read(const json& v, const FieldContext& ctx) {
    // Starts from an empty value. A FieldError is not caught here, so an unexpected one fails the
    // test that called it.
    T out{};
    FieldTraits<T>::read(v, out, ctx);
    return out;
}

template <class T>
std::string readError(const json& v, const FieldContext& ctx) {
    T out{};
    try {
        FieldTraits<T>::read(v, out, ctx);
    } catch (const FieldError& e) {
        return e.message;
    }
    // Reading without an error is a failure in itself. The empty text returned afterwards lets the
    // calling test go on, and its own message check normally fails as well.
    ADD_FAILURE() << "no error for " << v.dump();
    return "";
}

class AssetFields : public ::testing::Test {
protected:
    void SetUp() override {
        // Shaders found by an earlier test, perhaps under another asset root, must not answer this
        // test's lookups.
        Shader::clearLibrary();
        registerRenderAssetKinds();
        rockMesh = meshes::box({1, 2, 3});
        rockTexture = std::make_shared<Texture2D>(4, 4);
        rockTexture->name = "rock";
        ctx.gen.emplace(
            "rock", std::make_pair(std::shared_ptr<void>(rockMesh), std::type_index(typeid(Mesh))));
        ctx.gen.emplace("rockTex",
                        std::make_pair(std::shared_ptr<void>(std::shared_ptr<Texture>(rockTexture)),
                                       std::type_index(typeid(Texture))));
        // The same texture again, this time labelled with its concrete type, to test a field of
        // the base type against it.
        ctx.gen.emplace("rock2d", std::make_pair(std::shared_ptr<void>(rockTexture),
                                                 std::type_index(typeid(Texture2D))));
    }
    void TearDown() override { Shader::clearLibrary(); }

    // A member, so it is in place before SetUp runs and lasts until after TearDown.
    AssetRootScope root{test::fixtures()};
    TestContext ctx;
    std::shared_ptr<Mesh> rockMesh;
    std::shared_ptr<Texture2D> rockTexture;
};

// ---- shaders ----

TEST_F(AssetFields, Shader) {
    auto s = read<std::shared_ptr<Shader>>("shader:Test/Unlit", ctx);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "Test/Unlit");
    // JSON null is a valid value and gives an empty pointer, not an error.
    EXPECT_EQ(read<std::shared_ptr<Shader>>(nullptr, ctx), nullptr);
    EmptyContext empty;
    // Shaders do not depend on the context: the same object comes back from one that knows
    // nothing.
    EXPECT_EQ(read<std::shared_ptr<Shader>>("shader:Test/Unlit", empty), s);
    EXPECT_EQ(readError<std::shared_ptr<Shader>>("shader:Nope", ctx), "no shader \"shader:Nope\"");
    // A bare name lacks the "shader:" part, so the message shows the expected form. A well-formed
    // reference to an unknown shader, as above, gets a different message.
    EXPECT_NE(readError<std::shared_ptr<Shader>>("Test/Unlit", ctx)
                  .find("expected a shader reference such as \"shader:Standard\""),
              std::string::npos);
    EXPECT_NE(readError<std::shared_ptr<Shader>>(42, ctx).find("found 42"), std::string::npos);
    EXPECT_NE(readError<std::shared_ptr<Shader>>("mesh:box", ctx).find("expected a shader"),
              std::string::npos);
    json out;
    FieldTraits<std::shared_ptr<Shader>>::write(s, out);
    EXPECT_EQ(out, "shader:Test/Unlit");
}

// ---- meshes ----

TEST_F(AssetFields, BuiltInMeshesAreShared) {
    // The second number is the triangle count; a box, for instance, has 6 faces of 2 triangles
    // each.
    const std::pair<const char*, size_t> cases[] = {{"mesh:box", 12},
                                                    {"mesh:sphere", 720},
                                                    {"mesh:plane", 200},
                                                    {"mesh:quad", 2},
                                                    {"mesh:cylinder", 96}};
    for (const auto& [ref, triangles] : cases) {
        auto m = read<std::shared_ptr<Mesh>>(ref, ctx);
        ASSERT_NE(m, nullptr) << ref;
        // Three indices make one triangle.
        EXPECT_EQ(m->indexCount() / 3, triangles) << ref;
        // The pointers are compared, so a second read has to return the same mesh and not an equal
        // copy.
        EXPECT_EQ(read<std::shared_ptr<Mesh>>(ref, ctx), m) << ref;
        json out;
        // Writing has to get from the mesh object back to the reference it was read from.
        FieldTraits<std::shared_ptr<Mesh>>::write(m, out);
        EXPECT_EQ(out, ref);
    }
    EmptyContext empty;  // without resolvers in the context, still found
    EXPECT_EQ(read<std::shared_ptr<Mesh>>("mesh:box", empty), builtinMesh("box"));
}

TEST_F(AssetFields, GeneratedMesh) {
    EXPECT_EQ(read<std::shared_ptr<Mesh>>("gen:rock", ctx), rockMesh);
    EXPECT_EQ(read<std::shared_ptr<Mesh>>(nullptr, ctx), nullptr);
    EXPECT_EQ(readError<std::shared_ptr<Mesh>>("gen:missing", ctx),
              "no generated asset \"missing\"");
    // The name exists but belongs to a Texture, so this comes from the type check and not from the
    // lookup.
    EXPECT_EQ(readError<std::shared_ptr<Mesh>>("gen:rockTex", ctx),
              "generated asset \"rockTex\" is of another type");
    EmptyContext empty;
    // The table is in ctx alone, so the same reference fails here, with a message that names the
    // field's kind.
    EXPECT_EQ(readError<std::shared_ptr<Mesh>>("gen:rock", empty),
              "no generated mesh \"gen:rock\"");
}

TEST_F(AssetFields, MeshErrors) {
    // The reference is well formed but unknown, so the message lists the names that do exist.
    EXPECT_NE(readError<std::shared_ptr<Mesh>>("mesh:teapot", ctx)
                  .find("no mesh \"mesh:teapot\" (mesh:box, mesh:sphere"),
              std::string::npos);
    // None of these is a usable mesh reference: no kind, no name, an empty kind, a number, a list
    // and the kind of another asset. They share one message that shows the right form.
    for (const json& bad : {json("box"), json("mesh:"), json(":box"), json(3), json::array(),
                            json("texture:white")}) {
        EXPECT_NE(readError<std::shared_ptr<Mesh>>(bad, ctx).find(
                      "expected a mesh reference such as \"mesh:box\" or \"gen:ID\""),
                  std::string::npos)
            << bad.dump();
    }
}

// A list is read item by item, with null kept as an empty entry so that positions do not shift. An
// error names the failing item counted from zero, and a single reference is not taken as a list of
// one.
TEST_F(AssetFields, MeshLists) {
    const auto list = read<std::vector<std::shared_ptr<Mesh>>>(
        json::array({"mesh:box", "gen:rock", nullptr}), ctx);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], builtinMesh("box"));
    EXPECT_EQ(list[1], rockMesh);
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(
        readError<std::vector<std::shared_ptr<Mesh>>>(json::array({"mesh:box", "gen:x"}), ctx),
        "item 1: no generated asset \"x\"");
    EXPECT_NE(readError<std::vector<std::shared_ptr<Mesh>>>("mesh:box", ctx).find("a list"),
              std::string::npos);
}

// ---- textures ----

TEST_F(AssetFields, Textures) {
    EXPECT_EQ(read<std::shared_ptr<Texture>>("texture:white", ctx), Texture2D::white());
    EXPECT_EQ(read<std::shared_ptr<Texture>>("texture:black", ctx), Texture2D::black());
    EXPECT_EQ(read<std::shared_ptr<Texture>>("texture:bump", ctx), Texture2D::flatNormal());
    EXPECT_EQ(read<std::shared_ptr<Texture>>("gen:rockTex", ctx), rockTexture);
    // The table matches types exactly and this entry is labelled Texture2D, so a Texture field has
    // to ask for that type as well as for Texture itself.
    EXPECT_EQ(read<std::shared_ptr<Texture>>("gen:rock2d", ctx), rockTexture);
    EXPECT_EQ(read<std::shared_ptr<Texture>>(nullptr, ctx), nullptr);
    EXPECT_NE(readError<std::shared_ptr<Texture>>("texture:grey", ctx)
                  .find("no texture \"texture:grey\""),
              std::string::npos);
    // A mesh fits neither of the texture types, so the error about the type still comes through.
    EXPECT_EQ(readError<std::shared_ptr<Texture>>("gen:rock", ctx),
              "generated asset \"rock\" is of another type");
    EXPECT_NE(readError<std::shared_ptr<Texture>>(true, ctx).find("expected a texture reference"),
              std::string::npos);
    const auto list = read<std::vector<std::shared_ptr<Texture>>>(
        json::array({"texture:black", "gen:rockTex"}), ctx);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], rockTexture);
    json out;
    // The flat normal map is written under its reference name "bump".
    FieldTraits<std::shared_ptr<Texture>>::write(Texture2D::flatNormal(), out);
    EXPECT_EQ(out, "texture:bump");
}

// ---- materials ----

TEST_F(AssetFields, InlineMaterial) {
    // Uses each group of material keys once, so that the checks below cover the whole object form.
    const json v = json::parse(R"({
        "shader": "Test/Unlit",
        "name": "Rock",
        "colors": {"_Color": [0.2, 0.3, 0.4, 1], "_Tint": "#ff000080"},
        "floats": {"_Glossiness": 0.25},
        "vectors": {"_Wind": [1, 2, 3, 4]},
        "textures": {"_MainTex": "gen:rockTex", "_Detail": "texture:black"},
        "textureScale": {"_MainTex": [4, 4]},
        "textureOffset": {"_MainTex": [0.5, 0]},
        "keywords": ["FOG_ON"],
        "renderQueue": 2450
    })");
    auto m = read<std::shared_ptr<Material>>(v, ctx);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Rock");
    EXPECT_EQ(m->shader(), Shader::find("Test/Unlit"));
    EXPECT_EQ(m->color(), Color(0.2f, 0.3f, 0.4f, 1));
    // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(m->getColor("_Tint").a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(m->getFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(m->getVector("_Wind"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(m->mainTexture(), rockTexture);
    EXPECT_EQ(m->getTexture("_Detail"), Texture2D::black());
    EXPECT_EQ(m->getTextureScale("_MainTex"), Vector2(4, 4));
    EXPECT_EQ(m->getTextureOffset("_MainTex"), Vector2(0.5f, 0));
    EXPECT_TRUE(m->isKeywordEnabled("FOG_ON"));
    EXPECT_EQ(m->effectiveRenderQueue(), 2450);
    // Two inline objects are two materials.
    EXPECT_NE(read<std::shared_ptr<Material>>(v, ctx), m);

    // Written back, it reads the same.
    json out;
    FieldTraits<std::shared_ptr<Material>>::write(m, out);
    EXPECT_EQ(out["shader"], "Test/Unlit");
    // The long decimals are the floats 0.2, 0.3 and 0.4 widened to double, which is how they
    // arrive in the JSON, so the comparison can be exact.
    EXPECT_EQ(out["colors"]["_Color"], json::parse("[0.20000000298023224,0.30000001192092896,"
                                                   "0.4000000059604645,1.0]"));
    // The rock texture is known by name in the test's own table alone, so its reference is put
    // back by hand before reading again.
    out["textures"]["_MainTex"] = "gen:rockTex";
    auto again = read<std::shared_ptr<Material>>(out, ctx);
    EXPECT_EQ(again->color(), m->color());
    EXPECT_EQ(again->getVector("_Wind"), m->getVector("_Wind"));
    EXPECT_EQ(again->getTextureOffset("_MainTex"), m->getTextureOffset("_MainTex"));
    EXPECT_EQ(again->renderQueue, 2450);
    EXPECT_EQ(again->keywords(), m->keywords());

    // "shader:" in front of the name is accepted too.
    EXPECT_NE(read<std::shared_ptr<Material>>(json{{"shader", "shader:Test/Unlit"}}, ctx), nullptr);
}

// Each row pairs a faulty material with a part of the message it must give. For values inside a
// group the message starts with the path, such as colors._Color, so that the user can find the
// entry. The last rows are not objects at all.
TEST_F(AssetFields, MaterialErrors) {
    using M = std::shared_ptr<Material>;
    const std::pair<const char*, std::string> cases[] = {
        {R"({"name": "x"})", "a material needs \"shader\": \"NAME\""},
        {R"({"shader": 3})", "\"shader\": expected a shader name"},
        {R"({"shader": "Nope"})", "no shader \"Nope\""},
        {R"({"shader": "Test/Unlit", "colour": {}})", "unknown material key \"colour\""},
        {R"({"shader": "Test/Unlit", "colors": []})", "\"colors\" is an object"},
        {R"({"shader": "Test/Unlit", "colors": {"_Color": [1, 2]}})",
         "colors._Color: expected [r, g, b, a]"},
        {R"({"shader": "Test/Unlit", "floats": {"_G": "high"}})", "floats._G: expected a number"},
        {R"({"shader": "Test/Unlit", "vectors": {"_V": [1, 2, 3]}})",
         "vectors._V: expected [x, y, z, w]"},
        {R"({"shader": "Test/Unlit", "textures": {"_MainTex": "gen:nope"}})",
         "textures._MainTex: no generated asset \"nope\""},
        {R"({"shader": "Test/Unlit", "textures": {"_MainTex": "white"}})",
         "textures._MainTex: expected a texture reference"},
        {R"({"shader": "Test/Unlit", "textureScale": {"_MainTex": 4}})",
         "textureScale._MainTex: expected [x, y]"},
        {R"({"shader": "Test/Unlit", "keywords": "FOG_ON"})", "\"keywords\": expected a list"},
        {R"({"shader": "Test/Unlit", "keywords": [1]})", "\"keywords\": expected keyword names"},
        {R"({"shader": "Test/Unlit", "renderQueue": "late"})",
         "renderQueue: expected a 32-bit integer"},
        {R"({"shader": "Test/Unlit", "renderQueue": -5})", "renderQueue: expected -1"},
        {R"("Test/Unlit")", "expected a material object {\"shader\": ...} or \"material:NAME\""},
        {R"("mesh:box")", "expected a material object"},
        {R"(7)", "expected a material object"},
    };
    for (const auto& [text, message] : cases) {
        // The text is parsed first, so each row is valid JSON and the error comes from reading the
        // material.
        const std::string error = readError<M>(json::parse(text), ctx);
        EXPECT_NE(error.find(message), std::string::npos) << text << " gave: " << error;
    }
}

TEST_F(AssetFields, MaterialFiles) {
    auto rock = read<std::shared_ptr<Material>>("material:rock", ctx);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->name, "rock");
    EXPECT_EQ(rock->color(), Color(0.5f, 0.4f, 0.3f, 1));
    EXPECT_EQ(rock->getTextureScale("_MainTex"), Vector2(4, 4));
    EXPECT_TRUE(rock->isKeywordEnabled("FOG_ON"));
    // One shared material per file.
    EXPECT_EQ(read<std::shared_ptr<Material>>("material:rock", ctx), rock);

    // A file using generated textures belongs to the scene reading it: not shared.
    auto gen = read<std::shared_ptr<Material>>("material:generated", ctx);
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->name, "Generated Rock");
    // The file's "gen:" reference is resolved through the context of this read. That is why
    // sharing the result would hand one scene's texture to another.
    EXPECT_EQ(gen->mainTexture(), rockTexture);
    EXPECT_NE(read<std::shared_ptr<Material>>("material:generated", ctx), gen);

    // File references and inline objects may stand side by side in one list.
    const auto list = read<std::vector<std::shared_ptr<Material>>>(
        json::array({"material:rock", json{{"shader", "Test/Unlit"}}}), ctx);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], rock);
}

TEST_F(AssetFields, MaterialFileErrors) {
    using M = std::shared_ptr<Material>;
    EXPECT_NE(readError<M>("material:missing", ctx).find("no material \"missing\": cannot open"),
              std::string::npos);
    // Refused as a name, with another message than a missing file gets, so a reference cannot
    // climb out of the materials folder.
    EXPECT_EQ(readError<M>("material:../rock", ctx), "bad material name \"../rock\"");
    // A syntax error has to name both the file and the line.
    const std::string broken = readError<M>("material:broken", ctx);
    EXPECT_NE(broken.find("materials/broken.json"), std::string::npos) << broken;
    EXPECT_NE(broken.find("line 3"), std::string::npos) << broken;
    // The file is valid JSON with a bad value, so the ordinary material error appears with the
    // file's path in front.
    EXPECT_EQ(readError<M>("material:unknown_shader", ctx),
              "materials/unknown_shader.json: no shader \"Nope\"");
}

// Calls the resolvers directly, without a field or context. They return void pointers, so each
// cast below names the same type that was passed to resolve; a wrong type or an unknown name gives
// null instead of an exception.
TEST_F(AssetFields, ResolversForEachKind) {
    EXPECT_EQ(std::static_pointer_cast<Mesh>(Assets::resolve("mesh", "box", typeid(Mesh))),
              builtinMesh("box"));
    EXPECT_EQ(Assets::resolve("mesh", "box", typeid(Texture)), nullptr);
    EXPECT_EQ(Assets::resolve("mesh", "teapot", typeid(Mesh)), nullptr);
    EXPECT_EQ(
        std::static_pointer_cast<Texture>(Assets::resolve("texture", "white", typeid(Texture))),
        Texture2D::white());
    // Textures can be asked for as Texture or as Texture2D, and each answer must be cast to the
    // type asked for.
    EXPECT_EQ(
        std::static_pointer_cast<Texture2D>(Assets::resolve("texture", "black", typeid(Texture2D))),
        Texture2D::black());
    EXPECT_EQ(
        std::static_pointer_cast<Shader>(Assets::resolve("shader", "Test/Unlit", typeid(Shader))),
        Shader::find("Test/Unlit"));
    auto rock =
        std::static_pointer_cast<Material>(Assets::resolve("material", "rock", typeid(Material)));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->name, "rock");
    // Outside a scene, a material file's "gen:" textures cannot resolve: an engine error.
    Log::clearCapture();
    EXPECT_EQ(Assets::resolve("material", "generated", typeid(Material)), nullptr);
    EXPECT_TRUE(Log::contains("\"gen:rockTex\" needs a scene"));
}

TEST_F(AssetFields, ThroughTheReflectionFieldOps) {
    // What Reflector::field uses for a std::shared_ptr<Mesh> member.
    std::shared_ptr<Mesh> field;
    // These operations take the member's address without its type, so the template argument has to
    // match the field exactly.
    fieldOpsFor<std::shared_ptr<Mesh>>().read(json("mesh:quad"), &field, ctx);
    EXPECT_EQ(field, builtinMesh("quad"));
    json out;
    fieldOpsFor<std::shared_ptr<Mesh>>().write(&field, out);
    EXPECT_EQ(out, "mesh:quad");
}

// Does not use the fixture, so it sets the asset root and clears the shader library itself. It
// shows that a material file and its shader are both found under whichever root is set, even with
// an empty context.
TEST(AssetFieldsTempRoot, MaterialFileInAnotherAssetFolder) {
    TempDir dir;
    // The material below asks for S, the name on the @shader line. The property line gives _Color
    // a default of opaque black.
    dir.write("shaders/s.shader",
              "@shader S\n@property _Color color 0 0 0 1\n@pass P\n@vertex\nvoid main() {}\n"
              "@fragment\nvoid main() {}\n");
    dir.write("materials/dark.json", R"({"shader": "S", "floats": {"_X": 2}})");
    // Declared after dir, so the root is given up before the temporary folder goes.
    AssetRootScope root(dir.path());
    Shader::clearLibrary();
    EmptyContext ctx;
    auto m = read<std::shared_ptr<Material>>("material:dark", ctx);
    ASSERT_NE(m, nullptr);
    // The material file sets no colour, so this value is the shader's default.
    EXPECT_EQ(m->color(), Color(0, 0, 0, 1));
    // The shader declares no _X, yet the value from the file is kept and can be read back.
    EXPECT_EQ(m->getFloat("_X"), 2.0f);
    // Drops the shader that came from the temporary folder, so that later tests cannot find it.
    Shader::clearLibrary();
}

}  // namespace
}  // namespace engine

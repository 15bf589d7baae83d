/*
 * Draws shaders from the asset directory onto a small screen and compares the pixels read back
 * with colours worked out by hand. A test loads a shader, gathers its inputs in a Uniforms list,
 * clears the screen and calls drawPass, which builds the variant, draws one quad and drops the
 * program again. The list hands the device pointers into its own storage, so it has to live until
 * the draw is done.
 */
#include <glm/gtc/matrix_transform.hpp>

#include <deque>
#include <fstream>
#include <sstream>

#include "engine/core/assets.h"
#include "engine/render/assets/shader.h"
#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

// Uniform values with storage that lives as long as the list.
class Uniforms {
public:
    Uniforms& vec4(const char* name, Vector4 v) {
        // Pointing at the by-value parameter is enough, because add copies the floats before this
        // returns.
        return add(name, UniformValue::Kind::Vec4, &v[0], 4);
    }
    Uniforms& mat4(const char* name, const Matrix4x4& m) {
        // glm keeps a matrix as consecutive columns, so the address of the first element starts a
        // run of 16 floats in column order.
        return add(name, UniformValue::Kind::Mat4, &m[0][0], 16);
    }
    Uniforms& mat3(const char* name, const Matrix3x3& m) {
        return add(name, UniformValue::Kind::Mat3, &m[0][0], 9);
    }
    Uniforms& number(const char* name, float f) {
        return add(name, UniformValue::Kind::Float, &f, 1);
    }
    Uniforms& integer(const char* name, int i) {
        UniformValue u;
        u.name = name;
        u.kind = UniformValue::Kind::Int;
        u.intValue = i;
        values_.push_back(u);
        return *this;
    }
    Uniforms& texture(const char* name, GpuHandle handle) {
        UniformValue u;
        u.name = name;
        u.kind = UniformValue::Kind::Texture;
        u.texture = handle;
        values_.push_back(u);
        return *this;
    }
    // The float entries point into storage_, so what is returned here is usable only while this
    // object lives.
    const std::vector<UniformValue>& values() const { return values_; }

private:
    // Copies n floats into storage_ and points the new entry at that copy, so callers may pass
    // temporaries. Entries are appended without looking for the name, so setting a name twice
    // leaves two entries in the list.
    Uniforms& add(const char* name, UniformValue::Kind kind, const float* data, size_t n) {
        storage_.emplace_back(data, data + n);
        UniformValue u;
        u.name = name;
        u.kind = kind;
        u.data = storage_.back().data();
        values_.push_back(u);
        return *this;
    }
    // Adding at the end of a deque does not move the elements already there, so the data pointers
    // held in values_ stay valid while the list grows.
    std::deque<std::vector<float>> storage_;
    std::vector<UniformValue> values_;
};

class ShaderDrawTest : public GlDeviceTest {
protected:
    // Gives null after recording a failure when the text does not parse, which is why each test
    // asserts on the result before using it.
    std::shared_ptr<Shader> load(const std::string& file) {
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        std::ifstream in(Assets::root() / "shaders" / file);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto shader = Shader::parse(text.str(), file, &error);
        EXPECT_NE(shader, nullptr) << error;
        return shader;
    }

    // A failed ASSERT in here leaves only this method; the calling test carries on and reads
    // whatever the screen holds.
    void drawPass(Shader& shader, const char* pass, const std::set<std::string, std::less<>>& keys,
                  GpuHandle mesh, const Uniforms& uniforms) {
        int index = shader.findPass(pass);
        ASSERT_GE(index, 0) << pass;
        std::string error;
        GpuHandle program = device().createProgram(shader.variantSource(index, keys), &error);
        ASSERT_NE(program, 0u) << error;
        DrawCall call;
        call.program = program;
        call.mesh = mesh;
        // Six indices are two triangles, so a mesh passed to this method has to be a single quad.
        call.indexCount = 6;
        // The render state comes from the pass itself, so blending, as in the UI test, is checked
        // as the shader declares it.
        call.state = shader.passes()[static_cast<size_t>(index)].state;
        call.uniforms = uniforms.values().data();
        call.uniformCount = uniforms.values().size();
        device().draw(call);
        device().destroyProgram(program);
    }

    // The texture has a single texel, so it makes no difference where on the quad it is sampled.
    GpuHandle solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        const uint8_t pixel[4] = {r, g, b, a};
        return device().createTexture({1, 1}, pixel);
    }

    Rgba centre() { return at(screen(), kSize, kSize / 2, kSize / 2); }
};

// World = clip space (identity matrices), camera one unit in front, the quad's normal +y.
Uniforms sceneUniforms() {
    Uniforms u;
    u.mat4("u_Model", Matrix4x4(1.0f))
        .mat4("u_ViewProjection", Matrix4x4(1.0f))
        .mat3("u_NormalMatrix", Matrix3x3(1.0f))
        .vec4("u_CameraPosition", {0, 0, -1, 1})
        .vec4("u_LightColor", {1, 1, 1, 1})
        .vec4("u_AmbientColor", {0.2f, 0.2f, 0.2f, 1})
        .vec4("_Color", {0.5f, 0.5f, 0.5f, 1})
        .vec4("_MainTex_ST", {1, 1, 0, 0})
        .vec4("u_FogColor", {0, 1, 0, 1});
    // Clip −1..1 → map 0..1; the quad sits at map depth 0.5.
    Matrix4x4 toMap =
        glm::translate(Matrix4x4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4x4(1.0f), Vector3(0.5f));
    // The scale is the right-hand factor and so is applied first: z = 0 becomes 0 × 0.5 + 0.5 =
    // 0.5. In the other order −1..1 would land on −0.25..0.75.
    u.mat4("u_ShadowMatrix", toMap);
    // Returning the local elides or moves it, and its entries go on pointing at the right floats.
    // The entries of a copy would point into the storage of the list it was copied from.
    return u;
}

TEST_F(ShaderDrawTest, StandardIsLitByTheSunAmbientPointLightsFogAndShadow) {
    auto shader = load("standard.shader");
    ASSERT_TRUE(shader);
    // A map with depth 0 everywhere: every receiver lies behind it.
    GpuHandle map = device().createRenderTarget({8, 8, 24, TextureFormat::Depth});
    device().setRenderTarget(map);
    RenderState always;
    // The new target has not been cleared, so the quad must write its depth whatever value is
    // already there.
    always.depthTest = CompareFunction::Always;
    drawTint(tintProgram(), quad(-1, -1, 1, 1, -1.0f), {0, 0, 0, 1}, always);
    // Without this the cases below would clear and draw into the map they sample, not the screen
    // that centre() reads.
    device().setRenderTarget(0);

    // The expected bytes are 0.5 × (light + 0.2 ambient) × 255. Full sun gives 0.5 × 1.2 × 255 =
    // 153, no sun 0.5 × 0.2 × 255 = 25.5, and half shadow 0.5 × 0.7 × 255 = 89.25. The red light
    // adds to the red channel only, hence 153, 26, 26, and dense fog leaves just the green fog
    // colour.
    struct Case {
        const char* name;
        // lightDirection is the way the light travels, so y = −1 lights the quad's +y normal. As
        // the cases use it, shadow.x is the strength and shadow.z switches shadows on or off for
        // the draw; pointLight.w above 0 means there is a point light.
        Vector4 lightDirection, fog, shadow, pointLight;
        Rgba expected;
    } cases[] = {
        {"sun from above", {0, -1, 0, 0}, {}, {}, {}, {153, 153, 153, 255}},
        {"sun from below: ambient only", {0, 1, 0, 0}, {}, {}, {}, {26, 26, 26, 255}},
        {"dense fog", {0, -1, 0, 0}, {10, 1, 0, 0}, {}, {}, {0, 255, 0, 255}},
        {"full shadow", {0, -1, 0, 0}, {}, {1, 0.01f, 1, 0.1f}, {}, {26, 26, 26, 255}},
        {"half shadow", {0, -1, 0, 0}, {}, {0.5f, 0.01f, 1, 0.1f}, {}, {89, 89, 89, 255}},
        {"shadows off for this draw",
         {0, -1, 0, 0},
         {},
         {1, 0.01f, 0, 0.1f},
         {},
         {153, 153, 153, 255}},
        {"red point light high above", {0, 1, 0, 0}, {}, {}, {0, 50, 0, 1000}, {153, 26, 26, 255}},
    };
    GpuHandle mesh = quad(-1, -1, 1, 1);
    for (const Case& c : cases) {
        Uniforms u = sceneUniforms();
        u.vec4("u_LightDirection", c.lightDirection)
            .vec4("u_FogParams", c.fog)
            .vec4("u_ShadowParams", c.shadow)
            .texture("u_ShadowMap", map)
            .integer("u_PointLightCount", c.pointLight.w > 0 ? 1 : 0)
            .vec4("u_PointLightPosition", c.pointLight)
            .vec4("u_PointLightColor", {1, 0, 0, 1});
        // Each case draws the same quad at the same depth, so depth is cleared too; a value left
        // by the case before could make the depth test reject the quad.
        device().clear(true, true, {0, 0, 0, 1});
        drawPass(*shader, "ForwardBase", {}, mesh, u);
        Rgba p = centre();
        // A tolerance of 6 takes up rounding, such as 25.5 to 26, and still keeps 26, 89 and 153
        // well apart.
        EXPECT_TRUE(near(p, c.expected, 6)) << c.name << ": " << p;
    }
}

TEST_F(ShaderDrawTest, TerrainBlendsLayersByTheControlMaps) {
    auto shader = load("terrain_splat.shader");
    ASSERT_TRUE(shader);
    // Left half layer 0 (red) by _Control0; right half layer 1 (green), or with eight layers
    // layer 5 (blue) by _Control1.
    const uint8_t control0[8] = {255, 0, 0, 0, 0, 255, 0, 0};
    // Each map holds two RGBA texels, left then right. A channel is the weight of one layer:
    // _Control0 covers layers 0 to 3 and _Control1 layers 4 to 7, so green in the right texel here
    // is layer 5.
    const uint8_t control1[8] = {0, 0, 0, 0, 0, 255, 0, 0};
    // Point filtering keeps the two texels apart; blending between them would mix the layer
    // weights around the middle.
    TextureDesc two{2, 1, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp};
    GpuHandle c0 = device().createTexture(two, control0);
    GpuHandle c1 = device().createTexture(two, control1);
    // The right texel is all zero, so with eight layers only layer 5 has weight there. With
    // control0 layers 1 and 5 would both claim the right half.
    const uint8_t rightOnly0[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    GpuHandle c0Left = device().createTexture(two, rightOnly0);
    GpuHandle mesh = quad(-1, -1, 1, 1);

    // The first case gets c1 bound as well, and its right texel asks for layer 5. Green on that
    // side shows that the second map has no effect without LAYERS_8.
    struct Case {
        const char* name;
        std::set<std::string, std::less<>> keywords;
        GpuHandle control0;
        Rgba left, right;
    } cases[] = {
        {"four layers", {}, c0, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"eight layers", {"LAYERS_8"}, c0Left, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"normal maps flat",
         {"NORMALMAP_ON", "LAYERS_8"},
         c0Left,
         {255, 0, 0, 255},
         {0, 0, 255, 255}},
    };
    // The layers that should carry no weight are dark grey, so picking one by mistake gives none
    // of the expected colours.
    GpuHandle splats[8] = {solid(255, 0, 0), solid(0, 255, 0), solid(9, 9, 9), solid(9, 9, 9),
                           solid(9, 9, 9),   solid(0, 0, 255), solid(9, 9, 9), solid(9, 9, 9)};
    // Read as a normal, 128 is 128 / 255 × 2 − 1 ≈ 0 and 255 is 1, which points straight out of
    // the surface. Lighting then matches the case without normal maps.
    GpuHandle flat = solid(128, 128, 255);
    static const char* kSplat[] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3",
                                   "_Splat4", "_Splat5", "_Splat6", "_Splat7"};
    static const char* kSplatST[] = {"_Splat0_ST", "_Splat1_ST", "_Splat2_ST", "_Splat3_ST",
                                     "_Splat4_ST", "_Splat5_ST", "_Splat6_ST", "_Splat7_ST"};
    static const char* kNormal[] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3",
                                    "_Normal4", "_Normal5", "_Normal6", "_Normal7"};
    for (const Case& c : cases) {
        Uniforms u = sceneUniforms();
        // sceneUniforms has already put _Color and u_AmbientColor in the list, and these calls
        // append second entries. The expected full 255 relies on the later entry taking effect:
        // the earlier pair would give 0.5 × 1.2 × 255 = 153.
        u.vec4("_Color", {1, 1, 1, 1})
            .vec4("u_AmbientColor", {0, 0, 0, 1})
            .vec4("u_LightDirection", {0, -1, 0, 0})
            .texture("_Control0", c.control0)
            .texture("_Control1", c1);
        for (int i = 0; i < 8; ++i) {
            u.texture(kSplat[i], splats[i]).vec4(kSplatST[i], {1, 1, 0, 0});
            u.texture(kNormal[i], flat);
        }
        device().clear(true, true, {0, 0, 0, 1});
        drawPass(*shader, "ForwardBase", c.keywords, mesh, u);
        std::vector<uint8_t> rgba = screen();
        // The samples lie near the left and right edges, away from the seam where the two control
        // texels meet.
        EXPECT_TRUE(near(at(rgba, kSize, 8, kSize / 2), c.left, 6))
            << c.name << " left " << at(rgba, kSize, 8, kSize / 2);
        EXPECT_TRUE(near(at(rgba, kSize, kSize - 8, kSize / 2), c.right, 6))
            << c.name << " right " << at(rgba, kSize, kSize - 8, kSize / 2);
    }
}

TEST_F(ShaderDrawTest, ProceduralSkyShowsSunGroundAndNight) {
    auto shader = load("skybox_procedural.shader");
    ASSERT_TRUE(shader);
    // Looking along −z through a 90° lens; the far quad's corners are the view directions.
    GpuHandle mesh = quad(-1, -1, 1, 1, -1.0f);
    // The pixels come back by value, so the day image can still be compared after the night has
    // been drawn over it.
    auto drawSky = [&](Vector4 lightDirection) {
        Uniforms u;
        u.mat4("u_View", Matrix4x4(1.0f))
            .mat4("u_Projection", glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f))
            .vec4("u_LightDirection", lightDirection)
            .vec4("u_LightColor", {1, 1, 0.9f, 1})
            .vec4("_SkyTint", {0.3f, 0.5f, 0.9f, 1})
            .vec4("_GroundColor", {0.6f, 0.1f, 0.1f, 1})
            .number("_Exposure", 1.0f)
            .number("_SunSize", 0.1f);
        device().clear(true, true, {0, 0, 0, 1});
        drawPass(*shader, "ForwardBase", {}, mesh, u);
        return screen();
    };
    // A low sun straight ahead, slightly above the horizon.
    std::vector<uint8_t> day = drawSky({0, -0.2f, 0.98f, 0});
    // The light travels along {0, −0.2, 0.98}, so the sun stands the opposite way, ahead and up.
    // Through a 90° lens that is 0.2 / 0.98 ≈ 0.2 of the half height above the middle, about 6.5
    // rows for a half height of 32.
    Rgba sun = at(day, kSize, kSize / 2, kSize / 2 - 7);
    // Rows count down from the top: row 2 is high in the sky and row kSize − 2 is ground.
    Rgba sky = at(day, kSize, kSize / 2, 2);
    Rgba ground = at(day, kSize, kSize / 2, kSize - 2);
    // The light colour {1, 1, 0.9} adds up to about 255 + 255 + 230 = 740, so 700 asks for the sun
    // itself and not just bright sky.
    EXPECT_GT(sun.r + sun.g + sun.b, 700) << sun;
    EXPECT_GT(sky.b, sky.r) << sky;
    // _GroundColor has six times as much red as blue, which leaves room for shading before the
    // ratio falls to three.
    EXPECT_GT(ground.r, 3 * ground.b) << ground;
    // The sun gone below the horizon: the same sky, much darker.
    std::vector<uint8_t> night = drawSky({0, 1, 0, 0});
    Rgba nightSky = at(night, kSize, kSize / 2, 2);
    EXPECT_LT(nightSky.r + nightSky.g + nightSky.b, (sky.r + sky.g + sky.b) / 4) << nightSky;
}

TEST_F(ShaderDrawTest, UiQuadsArePlacedInPixelsFromTheTopLeft) {
    auto shader = load("ui_default.shader");
    ASSERT_TRUE(shader);
    // Positions are pixels with y running down, so this quad covers columns 0 to 15 and rows 0 to
    // 7.
    std::vector<Vector3> positions = {{0, 0, 0}, {16, 0, 0}, {16, 8, 0}, {0, 8, 0}};
    std::vector<Vector4> colours(4, Vector4(1, 0, 0, 0.5f));
    std::vector<Vector2> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    // The upload holds pointers to these local arrays, which therefore have to outlive the
    // createMesh call.
    MeshUpload upload;
    upload.positions = &positions;
    upload.colors = &colours;
    upload.uv = &uv;
    upload.indices = indices;
    upload.indexCount = 6;
    GpuHandle mesh = device().createMesh(upload);
    Uniforms u;
    // The screen size goes in x and y and its reciprocal in z and w.
    u.vec4("u_ScreenParams", {kSize, kSize, 1.0f / kSize, 1.0f / kSize})
        .vec4("_Color", {1, 1, 1, 1})
        .vec4("_MainTex_ST", {1, 1, 0, 0});
    device().clear(true, true, {0, 0, 1, 1});
    drawPass(*shader, "ForwardBase", {}, mesh, u);
    std::vector<uint8_t> rgba = screen();
    // Red at alpha 0.5 over blue gives about 128 of each. (1, 1) and (15, 7) lie just inside
    // opposite corners of the quad, (17, 1) just past its right edge and (1, 9) just below it, so
    // a flipped y axis or a wrong scale shows up.
    EXPECT_TRUE(near(at(rgba, kSize, 1, 1), {128, 0, 128, 255})) << at(rgba, kSize, 1, 1);
    EXPECT_TRUE(near(at(rgba, kSize, 15, 7), {128, 0, 128, 255}));
    EXPECT_TRUE(near(at(rgba, kSize, 17, 1), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(rgba, kSize, 1, 9), {0, 0, 255, 255}));
}

}  // namespace
}  // namespace engine::test

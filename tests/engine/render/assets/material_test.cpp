/*
 * Checks that a material layers its own values over the defaults its shader declares. The tests
 * start from a small shader parsed out of a string, set values through the typed setters, and read
 * them back through the getters. A getter answers from the material's own value first, then from
 * the shader's declaration, then from a fixed fallback for its type. Texture scale and offset,
 * keywords and the render queue are kept beside these values and are tested the same way.
 */
#include <gtest/gtest.h>

#include "engine/render/assets/material.h"
#include "test_support.h"

namespace engine {
namespace {

// A parse failure is recorded with the parser's message but does not stop the test, so the caller
// then goes on with a null shader.
std::shared_ptr<Shader> testShader() {
    std::string error;
    auto s = Shader::parse(
        "@shader Mat\n"
        "@tags Queue=Transparent\n"
        "@keywords FOG_ON\n"
        "@property _MainTex texture white\n"
        "@property _DetailTex texture black\n"
        "@property _BumpMap texture bump\n"
        "@property _Color color 1 0.5 0.25 0.75\n"
        "@property _Glossiness float 0.5\n"
        "@property _Offset vector 1 2 3 4\n"
        "@property _ProjMatrix matrix\n"
        "@property _meshMatrices matrixarray 256\n"
        "@pass P\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n",
        "mat.shader", &error);
    EXPECT_NE(s, nullptr) << error;
    return s;
}

// Gives each i its own matrix, so a swapped or shifted element shows up in a comparison. For i = 4
// the last column is (4, 8, -4, 1) and m[0][1] is 2; that is not symmetric, so a transposed copy
// would differ as well.
Matrix4x4 numbered(int i) {
    Matrix4x4 m(1.0f);
    m[3] = Vector4(static_cast<float>(i), static_cast<float>(i * 2), -static_cast<float>(i), 1);
    m[0][1] = static_cast<float>(i) * 0.5f;
    return m;
}

TEST(MaterialTest, DefaultsComeFromTheShader) {
    Material m(testShader());
    EXPECT_EQ(m.color(), Color(1, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(m.getFloat("_Glossiness"), 0.5f);
    EXPECT_EQ(m.getVector("_Offset"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(m.getMatrix("_ProjMatrix"), Matrix4x4(1.0f));
    // A matrix array has no default even when declared: it reads as null until set, while a single
    // matrix reads as identity.
    EXPECT_EQ(m.getMatrixArray("_meshMatrices"), nullptr);
    EXPECT_EQ(m.mainTexture(), Texture2D::white());
    EXPECT_EQ(m.getTexture("_DetailTex"), Texture2D::black());
    EXPECT_EQ(m.getTexture("_BumpMap"), Texture2D::flatNormal());
    EXPECT_EQ(m.getTexture("_Undeclared"), nullptr);
    EXPECT_EQ(m.getFloat("_Undeclared"), 0.0f);
    EXPECT_EQ(m.getVector("_Undeclared"), Vector4(0.0f));
    // Colours fall back to opaque white, unlike vectors, which fall back to zero.
    EXPECT_EQ(m.getColor("_Undeclared"), Color(1, 1, 1, 1));
    EXPECT_EQ(m.getTextureScale("_MainTex"), Vector2(1, 1));
    EXPECT_EQ(m.getTextureOffset("_MainTex"), Vector2(0, 0));
    // Reading a default does not store it, so the getters above have left the material without
    // values of its own.
    EXPECT_TRUE(m.values().empty());
}

TEST(MaterialTest, OverridesAndHasProperty) {
    Material m(testShader());
    EXPECT_TRUE(m.hasProperty("_Color"));
    EXPECT_TRUE(m.hasProperty("_MainTex"));
    // The _ST name exists only for texture properties; _Glossiness is a float, so its _ST form is
    // unknown.
    EXPECT_TRUE(m.hasProperty("_MainTex_ST"));
    EXPECT_FALSE(m.hasProperty("_Glossiness_ST"));
    EXPECT_FALSE(m.hasProperty("_Extra"));
    m.setColorMain({0, 1, 0, 1});
    m.setFloat("_Glossiness", 0.9f);
    m.setInt("_Count", 3);
    m.setVector("_Extra", {9, 8, 7, 6});
    m.setMatrix("_ProjMatrix", numbered(4));
    auto tex = std::make_shared<Texture2D>(2, 2);
    m.setMainTexture(tex);
    EXPECT_EQ(m.color(), Color(0, 1, 0, 1));
    EXPECT_EQ(m.getFloat("_Glossiness"), 0.9f);
    // An int is read back through the float getter, so 3 comes back as 3.0.
    EXPECT_EQ(m.getFloat("_Count"), 3.0f);
    EXPECT_EQ(m.getVector("_Extra"), Vector4(9, 8, 7, 6));
    EXPECT_EQ(m.getMatrix("_ProjMatrix"), numbered(4));
    EXPECT_EQ(m.mainTexture(), tex);
    EXPECT_TRUE(m.hasProperty("_Extra"));
    EXPECT_TRUE(m.hasProperty("_Count"));
    // One entry per setter call above: four numeric values, one matrix and one texture.
    EXPECT_EQ(m.values().size(), 6u);
    // Setting no texture falls back to the declared default.
    m.setTexture("_BumpMap", nullptr);
    EXPECT_EQ(m.getTexture("_BumpMap"), Texture2D::flatNormal());
}

TEST(MaterialTest, MatrixArrayOf200KeptIntact) {
    Material m(testShader());
    std::vector<Matrix4x4> ms;
    for (int i = 0; i < 200; ++i) {
        ms.push_back(numbered(i));
    }
    // Drops messages from earlier tests, so the check at the end sees only what this call logs.
    Log::clearCapture();
    m.setMatrixArray("_meshMatrices", ms);
    const auto* got = m.getMatrixArray("_meshMatrices");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ((*got)[static_cast<size_t>(i)], numbered(i)) << i;
    }
    // 200 matrices fit the declared 256, so the length message must not appear.
    EXPECT_FALSE(Log::contains("matrices for"));
}

TEST(MaterialTest, MatrixArrayLongerThanDeclaredIsTruncated) {
    Material m(testShader());
    m.name = "batch";
    std::vector<Matrix4x4> ms;
    for (int i = 0; i < 300; ++i) {
        ms.push_back(numbered(i));
    }
    Log::clearCapture();
    m.setMatrixArray("_meshMatrices", ms);
    const auto* got = m.getMatrixArray("_meshMatrices");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->size(), 256u);
    // The front of the array is kept: elements 0 to 255 stay and 256 to 299 are dropped.
    EXPECT_EQ(got->back(), numbered(255));
    EXPECT_TRUE(Log::contains("300 matrices for _meshMatrices[256]"));
    // Undeclared arrays are kept whole.
    m.setMatrixArray("_other", ms);
    EXPECT_EQ(m.getMatrixArray("_other")->size(), 300u);
}

TEST(MaterialTest, TextureScaleAndOffsetStoredAsST) {
    Material m(testShader());
    m.setTextureScale("_MainTex", {4, 2});
    EXPECT_EQ(m.getTextureScale("_MainTex"), Vector2(4, 2));
    // Setting the scale alone creates the entry with the offset still at its default.
    EXPECT_EQ(m.getTextureOffset("_MainTex"), Vector2(0, 0));
    m.setTextureOffset("_MainTex", {0.5f, 0.25f});
    EXPECT_EQ(m.getTextureScale("_MainTex"), Vector2(4, 2));
    EXPECT_EQ(m.getTextureOffset("_MainTex"), Vector2(0.5f, 0.25f));
    // Both setters write into one vector, scale in xy and offset in zw, so the second call must
    // keep the half written by the first.
    ASSERT_EQ(m.textureTransforms().size(), 1u);
    EXPECT_EQ(m.textureTransforms().begin()->first, "_MainTex_ST");
    EXPECT_EQ(m.textureTransforms().begin()->second, Vector4(4, 2, 0.5f, 0.25f));
    EXPECT_EQ(m.getVector("_MainTex_ST"), Vector4(4, 2, 0.5f, 0.25f));
    EXPECT_EQ(m.getTextureScale("_DetailTex"), Vector2(1, 1));
}

TEST(MaterialTest, Keywords) {
    Material m(testShader());
    EXPECT_FALSE(m.isKeywordEnabled("FOG_ON"));
    m.enableKeyword("FOG_ON");
    // Enabling twice counts once, so FOG_ON and OTHER make two.
    m.enableKeyword("FOG_ON");
    m.enableKeyword("OTHER");
    EXPECT_TRUE(m.isKeywordEnabled("FOG_ON"));
    EXPECT_EQ(m.keywords().size(), 2u);
    m.disableKeyword("FOG_ON");
    m.disableKeyword("NEVER_ON");
    EXPECT_FALSE(m.isKeywordEnabled("FOG_ON"));
    EXPECT_TRUE(m.isKeywordEnabled("OTHER"));
}

TEST(MaterialTest, RenderQueue) {
    Material m(testShader());
    EXPECT_EQ(m.renderQueue, -1);
    // With -1 the queue comes from the shader's Transparent tag, here 3000; a value set on the
    // material wins over it.
    EXPECT_EQ(m.effectiveRenderQueue(), 3000);
    m.renderQueue = 2450;
    EXPECT_EQ(m.effectiveRenderQueue(), 2450);
    Material none(nullptr);
    EXPECT_EQ(none.effectiveRenderQueue(), 2000);
    EXPECT_FALSE(none.hasProperty("_Color"));
    EXPECT_EQ(none.getTexture("_MainTex"), nullptr);
}

TEST(MaterialTest, CopiesAreIndependentAndShaderCanChange) {
    Material a(testShader());
    a.setFloat("_Glossiness", 0.1f);
    Material b(a);
    b.setFloat("_Glossiness", 0.2f);
    b.enableKeyword("FOG_ON");
    EXPECT_EQ(a.getFloat("_Glossiness"), 0.1f);
    EXPECT_FALSE(a.isKeywordEnabled("FOG_ON"));
    // The copy shares the shader object but has its own values and keywords.
    EXPECT_EQ(a.shader(), b.shader());
    b.setShader(nullptr);
    EXPECT_EQ(b.getFloat("_Glossiness"), 0.2f);  // set values stay
    // The declared default (1, 0.5, 0.25, 0.75) went with the shader, so the colour reads as the
    // type's fallback.
    EXPECT_EQ(b.getColor("_Color"), Color(1, 1, 1, 1));
}

}  // namespace
}  // namespace engine

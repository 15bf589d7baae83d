// Combined shadow casters on the GL device: a tree's shadow on the ground comes from the combined
// mesh alone, follows the tree when it moves and goes when the tree is switched off.
#include <gtest/gtest.h>

#include "engine/render/assets/texture.h"
#include "engine/render/scene/light.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_shadows.h"
#include "tests/rendering/scene_gl_names.h"

namespace rendering {
namespace {

using namespace scene_gl_names;

// The camera leaves this layer out, so what darkens the ground is the combined mesh's shadow and
// never the tree drawn over it.
constexpr int kTreeLayer = 9;

class CombinedShadowsGlTest : public SceneGlTest {
protected:
    // Sun straight down, camera looking straight down at a static white ground.
    Camera* stage() {
        GameObject* sunObject = GameObject::create("Sun");
        sunObject->transform().setEulerAngles({90, 0, 0});
        sunObject->addComponent<engine::Light>()->shadows = engine::LightShadows::Hard;
        Camera* cam = camera({0, 10, 0}, {90, 0, 0});
        cam->cullingMask = ~(1 << kTreeLayer);
        MeshRenderer* ground = object("Ground", engine::meshes::plane(20.0f, 1), {0, 0, 0},
                                      material(shader("Standard"), kWhite));
        ground->gameObject().setStatic(true);
        return cam;
    }
    bool dark(const Rgb& p, const Rgb& lit) const { return p.g < lit.g / 2; }
    // An empty scene for the next case of a table.
    // A new engine starts from defaults, so the fixture sets it up again.
    void freshWorld() {
        SceneGlTest::TearDown();
        SceneGlTest::SetUp();
    }
};

TEST_F(CombinedShadowsGlTest, TheTreesShadowFollowsItAndGoesWhenItIsSwitchedOff) {
    Camera* cam = stage();
    auto leaves = material(shader("Standard"), kGreen);
    MeshRenderer* tree = box("Tree", {0, 2, 0}, leaves);
    tree->transform().setLocalScale({1.5f, 1.5f, 1.5f});
    tree->gameObject().setLayer(kTreeLayer);
    auto* shadows = GameObject::create("Shadows")->addComponent<CombinedShadows>();
    frame();  // combines at its end
    ASSERT_EQ(shadows->solidObjectsList.size(), 1u);
    auto* combined = GameObject::find("Combined Mesh For Shadows 0 - Solid");
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(tree->shadowCastingMode, engine::ShadowCastingMode::Off);

    struct Step {
        const char* name;
        Vector3 treeAt;
        bool active;
        bool shadowAtOrigin, shadowAtSide;
    };
    const Vector3 side{3.5f, 0, 0};
    const Step steps[] = {
        {"where it was combined", {0, 2, 0}, true, true, false},
        {"moved aside", {3.5f, 2, 0}, true, false, true},
        {"switched off", {3.5f, 2, 0}, false, false, false},
        {"back on", {3.5f, 2, 0}, true, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        tree->transform().setPosition(s.treeAt);
        tree->gameObject().setActive(s.active);
        frame();
        const auto shot = screen();
        const Rgb lit = pixel(shot, 4, 4);
        EXPECT_GT(lit.g, 150) << "ground in the sun " << lit;
        EXPECT_EQ(dark(pixelAt(shot, *cam, {0, 0, 0}), lit), s.shadowAtOrigin)
            << pixelAt(shot, *cam, {0, 0, 0}) << " against " << lit;
        EXPECT_EQ(dark(pixelAt(shot, *cam, side), lit), s.shadowAtSide)
            << pixelAt(shot, *cam, side) << " against " << lit;
    }

    // Without combining the tree casts by itself again, on its own layer, which this camera's
    // shadow pass leaves out: the combined shadow is gone.
    shadows->setEnabled(false);
    frame();
    const auto shot = screen();
    EXPECT_FALSE(dark(pixelAt(shot, *cam, side), pixel(shot, 4, 4)));
    EXPECT_EQ(tree->shadowCastingMode, engine::ShadowCastingMode::On);
    EXPECT_EQ(GameObject::find("Combined Mesh For Shadows 0 - Solid"), nullptr);
}

// The alpha-tested group cuts out by the first tree's texture: a fully transparent one casts
// nothing, an opaque one casts.
TEST_F(CombinedShadowsGlTest, AlphaTestedTreesCutOutByTheirTexture) {
    std::string error;
    auto treeShader = engine::Shader::parse(
        "@shader Nature/SpeedTree\n@property _MainTex texture white\n@property _Color color 1 1 1 "
        "1\n"
        "@pass ForwardBase\n@vertex\n@include common.glsl\nin vec3 a_Position;\n"
        "void main() { gl_Position = worldToClip(objectToWorld(a_Position)); }\n"
        "@fragment\nout vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n",
        "tree.shader", &error);
    ASSERT_TRUE(treeShader) << error;
    struct Case {
        const char* name;
        float alpha;
        bool shadow;
    };
    for (const Case& c : {Case{"opaque", 1.0f, true}, Case{"see-through", 0.0f, false}}) {
        SCOPED_TRACE(c.name);
        Camera* cam = stage();
        auto m = material(treeShader, kGreen);
        m->setTexture("_MainTex", engine::Texture2D::solid({0, 1, 0, c.alpha}));
        MeshRenderer* tree = box("Tree", {0, 2, 0}, m);
        tree->transform().setLocalScale({1.5f, 1.5f, 1.5f});
        tree->gameObject().setLayer(kTreeLayer);
        auto* shadows = GameObject::create("Shadows")->addComponent<CombinedShadows>();
        frame();
        ASSERT_EQ(shadows->alphaTestedObjectsList.size(), 1u);
        frame();
        const auto shot = screen();
        EXPECT_EQ(dark(pixelAt(shot, *cam, {0, 0, 0}), pixel(shot, 4, 4)), c.shadow)
            << pixelAt(shot, *cam, {0, 0, 0});
        freshWorld();
    }
}

}  // namespace
}  // namespace rendering

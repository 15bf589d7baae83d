// Depth-map shadows: the light camera's target, the receivers' binding, and the shadow seen.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/render/assets/texture.h"
#include "rendering/shadows/create_depth_map.h"
#include "rendering/shadows/shadow_map.h"
#include "rendering/shadows/shadow_utils.h"
#include "tests/rendering/scene_gl_names.h"

namespace rendering {
namespace {

using namespace scene_gl_names;

// Exercises depth-map shadows in three stages: the settings the light camera ends up with, the
// values handed to receivers, and the pixels on screen. The two helpers build a light camera and a
// receiver, each test adds its own main cameras and runs frames, then reads components or the
// screen back. The order of creation matters, because a receiver that has already started before
// the light camera exists stays unbound.
class DepthMapTest : public SceneGlTest {
protected:
    Camera* lightCamera(const Vector3& euler) {
        Camera* light = camera({0, 10, 0}, euler, false);
        light->gameObject().setTag("LightCamera");
        light->depth = -1.0f;
        auto* d = light->gameObject().addComponent<CreateDepthMap>();
        d->depthMapShader = shader("Hidden/DepthMap");
        return light;
    }
    MeshRenderer* receiver(const char* name, std::shared_ptr<engine::Mesh> mesh,
                           const Vector3& position) {
        MeshRenderer* r = object(name, std::move(mesh), position,
                                 material(shader("Shadows/DepthMapReceiver"), kWhite));
        r->gameObject().addComponent<ShadowMap>();
        return r;
    }
};

TEST_F(DepthMapTest, TargetIsHalfTheScreenTruncated) {
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    // The odd height shows the rounding: 721 / 2 is 360.5 and must come out as 360, not 361.
    for (const Case& c : {Case{1920, 1080, 960, 540}, Case{1280, 721, 640, 360}}) {
        EXPECT_EQ(CreateDepthMap::depthTargetSide(c.width), c.targetWidth);
        EXPECT_EQ(CreateDepthMap::depthTargetSide(c.height), c.targetHeight);
    }
    Camera* light = lightCamera({60, 0, 0});
    frame();
    ASSERT_TRUE(light->targetTexture);
    EXPECT_EQ(light->targetTexture->width(), kWidth / 2);
    EXPECT_EQ(light->targetTexture->height(), kHeight / 2);
    EXPECT_EQ(light->targetTexture->format(), engine::TextureFormat::ARGB32);
    EXPECT_EQ(light->clearFlags, engine::CameraClearFlags::SolidColor);
    // Pixels that no caster covers keep this clear colour, the highest value in every channel.
    EXPECT_EQ(light->backgroundColor, (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(light->replacementTag(), "RenderType");
}

TEST_F(DepthMapTest, CoversTheFirstMainCameraAndFeedsReceiversFoundAtStart) {
    Camera* first = camera({0, 5, -8}, {30, 0, 0});
    // The far planes, 20 here and 80 below, differ so that a fit around the wrong camera would
    // give other extents.
    first->farClipPlane = 20.0f;
    Camera* second = camera({30, 5, -8}, {30, 0, 0});
    second->farClipPlane = 80.0f;
    MeshRenderer* early = receiver("Early", engine::meshes::plane(4.0f, 1), {0, 0, 0});
    // Lets Early start while the scene has no light camera.
    frame();
    Camera* light = lightCamera({60, 0, 0});
    MeshRenderer* late = receiver("Late", engine::meshes::plane(4.0f, 1), {0, 0, 2});
    // Taken before the receiver's first frame, so it still points at the original material when
    // compared with _mat below.
    const auto shared = late->sharedMaterial();
    frame();
    frame();
    auto* depthMap = light->getComponent<CreateDepthMap>();
    EXPECT_EQ(depthMap->_mainCamera.get(), first);
    // The same fit made by hand around the first camera.
    Camera* probe = camera({0, 0, 0}, {60, 0, 0}, false);
    // The probe has the light's rotation but another position, so only the fitted extents are
    // compared.
    Assets::Script::Utils::ShadowUtils::SetLightCamera(*first, *probe);
    EXPECT_NEAR(light->farClipPlane, probe->farClipPlane, 1e-3f);
    EXPECT_NEAR(light->orthographicSize, probe->orthographicSize, 1e-3f);

    // The receiver that started before the light camera existed never gets the depth map.
    EXPECT_FALSE(early->getComponent<ShadowMap>()->_lightCamera);
    EXPECT_NE(early->material()->getTexture("_DepthMap"), light->targetTexture);
    const auto& mat = late->getComponent<ShadowMap>()->_mat;
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->getTexture("_DepthMap"), light->targetTexture);
    EXPECT_FLOAT_EQ(mat->getFloat("_NearClip"), 0.0f);
    EXPECT_FLOAT_EQ(mat->getFloat("_FarClip"), light->farClipPlane);
    // A world position goes through the light's view matrix first and its projection second, hence
    // the projection on the left.
    EXPECT_EQ(mat->getMatrix("_ViewProjectionMat"),
              light->projectionMatrix() * light->worldToCameraMatrix());
    // A per-object copy: the shared material is left alone.
    EXPECT_NE(mat, shared);
    EXPECT_FALSE(shared->getTexture("_DepthMap") == light->targetTexture);
}

// Pixels: a floating cube lit from above and behind shades the ground in front of it.
TEST_F(DepthMapTest, ReceiverIsDarkerInsideTheCastersShadow) {
    Camera* main = camera({0, 5, 8}, {30, 180, 0});
    main->farClipPlane = 15.0f;
    lightCamera({60, 0, 0});
    MeshRenderer* ground = receiver("Ground", engine::meshes::plane(20.0f, 1), {0, 0, 0});
    MeshRenderer* cube = box("Caster", {0, 2.5f, 0}, unlit(kRed));
    cube->transform().setLocalScale({2, 2, 2});
    frame();
    frame();
    frame();
    const auto image = screen();
    // The light drops at 60 degrees towards +z, so the cube's centre at height 2.5 lands near z =
    // 2.5 / tan 60 = 1.44, close to this point. The lit point has the same z but lies well to the
    // side.
    const Rgb shadowed = pixelAt(image, *main, {0, 0, 1.8f});
    const Rgb lit = pixelAt(image, *main, {3.5f, 0, 1.8f});
    // Only ambient light here: the shadow scales it down by the receiver's shadow strength.
    EXPECT_GT(lit.r, 30) << lit;
    // A ratio, not a fixed level: a lit value of 100 needs a shadowed one below 60.
    EXPECT_LT(shadowed.r, lit.r * 0.6f) << "lit " << lit << " shadowed " << shadowed;
    // Above zero, because the shadow dims the ground and must not black it out.
    EXPECT_GT(shadowed.r, 0) << shadowed;
    (void)ground;
}

}  // namespace
}  // namespace rendering

// Mirrors through the real GL pipeline: what they create and destroy, and what they show.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/assets/texture.h"
#include "engine/render/scene/skybox.h"
#include "rendering/reflection/mirror_reflection.h"
#include "rendering/reflection/planar_realtime_reflection.h"
#include "tests/rendering/scene_gl_names.h"

namespace rendering {
namespace {

using namespace scene_gl_names;

class MirrorTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        renders_ = 0;
        if (engine_) {
            hook_ = Camera::onPreRender.subscribe([this](Camera&) { ++renders_; });
        }
    }
    void TearDown() override {
        hook_.reset();
        SceneGlTest::TearDown();
    }

    // A 20 × 20 mirror at height y facing up, reflecting everything.
    template <class T>
    T* mirror(float y = 0.0f, const char* shaderName = "FX/MirrorReflection") {
        auto m = material(shader(shaderName), kBlack);
        m->setFloat("_FresnelMin", 1.0f);
        m->setFloat("_FresnelMax", 1.0f);
        m->setFloat("_Ripple", 0.0f);
        MeshRenderer* r = object("Mirror", engine::meshes::plane(20.0f, 1), {0, y, 0}, m);
        return r->gameObject().addComponent<T>();
    }

    int renders_ = 0;
    engine::Subscription hook_;
};

TEST_F(MirrorTest, SurfaceThatCannotDrawRendersAndCreatesNothing) {
    struct Case {
        const char* name;
        bool rendererEnabled;
        bool hasMaterial;
    };
    for (const Case& c :
         {Case{"renderer disabled", false, true}, Case{"no material", true, false}}) {
        camera({0, 5, -8}, {30, 0, 0});
        auto* m = mirror<MirrorReflection>();
        auto* r = m->getComponent<MeshRenderer>();
        r->setEnabled(c.rendererEnabled);
        if (!c.hasMaterial) {
            r->sharedMaterials = {nullptr};
        }
        renders_ = 0;
        frame();
        // The surface itself still calls the hook when drawable: nothing may come of it.
        m->onWillRenderObject();
        EXPECT_EQ(renders_, 1) << c.name;
        EXPECT_FALSE(m->m_ReflectionTexture) << c.name;
        EXPECT_TRUE(m->m_ReflectionCameras.empty()) << c.name;
        TearDown();
        SetUp();
    }
}

TEST_F(MirrorTest, EachViewingCameraGetsItsOwnReflectionCameraUntilDisabled) {
    Camera* first = camera({0, 5, -8}, {30, 0, 0});
    Camera* second = camera({0, 8, -8}, {45, 0, 0}, false);
    // Side by side: each camera's view shows the surface.
    second->rect = {0.5f, 0.0f, 0.5f, 1.0f};
    auto* m = mirror<MirrorReflection>();
    frame();
    frame();
    ASSERT_EQ(m->m_ReflectionCameras.size(), 2u);
    // Two viewing cameras and their two reflections, per frame.
    renders_ = 0;
    frame();
    EXPECT_EQ(renders_, 4);
    EXPECT_FALSE(MirrorReflection::s_InsideRendering);
    for (Camera* viewer : {first, second}) {
        const std::string name = "Mirror Refl Camera id" + std::to_string(m->instanceId()) +
                                 " for " + std::to_string(viewer->instanceId());
        GameObject* go = GameObject::find(name);
        ASSERT_NE(go, nullptr) << name;
        EXPECT_FALSE(go->getComponent<Camera>()->enabled());
        EXPECT_EQ(go->hideFlags(), engine::HideAndDontSave);
        EXPECT_EQ(m->m_ReflectionCameras[viewer->instanceId()].get(), go->getComponent<Camera>());
    }
    ASSERT_TRUE(m->m_ReflectionTexture);
    EXPECT_EQ(m->m_ReflectionTexture->name, "__MirrorReflection" + std::to_string(m->instanceId()));
    EXPECT_EQ(m->getComponent<MeshRenderer>()->sharedMaterial()->getTexture("_ReflectionTex"),
              m->m_ReflectionTexture);

    // A size change replaces the target; the cameras stay.
    auto old = m->m_ReflectionTexture;
    m->m_TextureSize = 512;
    frame();
    EXPECT_NE(m->m_ReflectionTexture, old);
    EXPECT_EQ(m->m_ReflectionTexture->width(), 512);
    EXPECT_FALSE(old->isCreated());
    EXPECT_EQ(m->m_ReflectionCameras.size(), 2u);

    const std::string firstName = "Mirror Refl Camera id" + std::to_string(m->instanceId()) +
                                  " for " + std::to_string(first->instanceId());
    m->setEnabled(false);
    EXPECT_FALSE(m->m_ReflectionTexture);
    EXPECT_TRUE(m->m_ReflectionCameras.empty());
    EXPECT_EQ(GameObject::find(firstName), nullptr);
    renders_ = 0;
    frame();
    EXPECT_EQ(renders_, 2);

    m->setEnabled(true);
    frame();
    EXPECT_TRUE(m->m_ReflectionTexture);
    EXPECT_EQ(m->m_ReflectionCameras.size(), 2u);
}

TEST_F(MirrorTest, ReflectionCameraMirrorsTheViewerAcrossTheOffsetPlane) {
    struct Case {
        const char* name;
        bool flip;
        engine::Vector3 euler;
    };
    // An upside-down surface with the flip switch reflects upward like an upright one.
    for (const Case& c : {Case{"upright", false, {0, 0, 0}}, Case{"flipped", true, {180, 0, 0}}}) {
        Camera* cam = camera({1, 4, -7}, {25, 10, 0});
        // A sky-box clear without a sky box of its own: the reflection's sky box is switched off.
        cam->clearFlags = engine::CameraClearFlags::Skybox;
        auto* m = mirror<MirrorReflection>();
        m->transform().setEulerAngles(c.euler);
        m->flipYAxis = c.flip;
        const int lights = engine::QualitySettings::pixelLightCount();
        m->onWillRenderObject();  // not drawn yet: no current camera
        EXPECT_TRUE(m->m_ReflectionCameras.empty()) << c.name;
        {
            Camera::CurrentScope scope(cam);
            m->onWillRenderObject();
        }
        ASSERT_EQ(m->m_ReflectionCameras.size(), 1u) << c.name;
        Camera* reflection = m->m_ReflectionCameras.begin()->second.get();
        engine::Matrix4x4 r(0.0f);
        MirrorReflection::CalculateReflectionMatrix(r, {0, 1, 0, -0.07f});
        const engine::Matrix4x4 want = cam->worldToCameraMatrix() * r;
        const engine::Matrix4x4 got = reflection->worldToCameraMatrix();
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_NEAR(got[col][row], want[col][row], 1e-4f) << c.name;
            }
        }
        // Its object is back at the viewer after the render, turned by the viewer's yaw.
        const Vector3 p = reflection->transform().position();
        EXPECT_NEAR(glm::distance(p, cam->transform().position()), 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(reflection->transform().eulerAngles().y, 10.0f, 1e-3f) << c.name;
        EXPECT_FALSE(engine::GL::invertCulling()) << c.name;
        EXPECT_EQ(engine::QualitySettings::pixelLightCount(), lights) << c.name;
        EXPECT_FALSE(reflection->getComponent<engine::SkyboxComponent>()->enabled()) << c.name;
        TearDown();
        SetUp();
    }
}

TEST_F(MirrorTest, FacingMirrorsNeverNest) {
    camera({0, 3, -8}, {5, 0, 0});
    auto* floor = mirror<MirrorReflection>();
    auto* ceiling = mirror<MirrorReflection>(6.0f);
    ceiling->transform().setEulerAngles({180, 0, 0});
    frame();
    renders_ = 0;
    frame();
    // The main camera and one reflection per mirror; the mirrors inside a reflection keep
    // their last image.
    EXPECT_EQ(renders_, 3);
    EXPECT_EQ(floor->m_ReflectionCameras.size(), 1u);
    EXPECT_EQ(ceiling->m_ReflectionCameras.size(), 1u);
    EXPECT_FALSE(MirrorReflection::s_InsideRendering);
}

TEST_F(MirrorTest, VariantLeavesLayerFourOutAndHandsOverTheViewersMapping) {
    Camera* cam = camera({0, 5, -8}, {30, 0, 0});
    auto* m = mirror<PlanarRealtimeReflection>(0.0f, "FX/PlanarReflection");
    m->transform().setLocalScale({2, 1, 2});
    frame();
    ASSERT_EQ(m->m_ReflectionCameras.size(), 1u);
    Camera* reflection = m->m_ReflectionCameras.begin()->second.get();
    EXPECT_EQ(static_cast<unsigned>(reflection->cullingMask), ~(1u << 4));
    EXPECT_EQ(m->m_ReflectionTexture->width(), 1024);
    // "_ProjMatrix" of the surface's unscaled object point lands where the viewer sees it.
    const auto proj = m->getComponent<MeshRenderer>()->sharedMaterial()->getMatrix("_ProjMatrix");
    const Vector3 world(3, 0, 2);
    const engine::Vector4 local(world.x, world.y, world.z, 1.0f);  // object at the origin
    const engine::Vector4 p = proj * local;
    const Vector3 viewport = cam->worldToViewportPoint(world);
    EXPECT_NEAR(p.x / p.w, viewport.x, 1e-4f);
    EXPECT_NEAR(p.y / p.w, viewport.y, 1e-4f);
}

// Pixels: a red cube above the mirror shows in it, a green one below the mirror does not.
TEST_F(MirrorTest, ShowsWhatIsAboveThePlaneAndNothingBelowIt) {
    for (const char* kind : {"MirrorReflection", "PlanarRealtimeReflection"}) {
        Camera* cam = camera({0, 6, -6}, {45, 0, 0});
        cam->farClipPlane = 60.0f;
        if (std::string(kind) == "MirrorReflection") {
            mirror<MirrorReflection>();
        } else {
            mirror<PlanarRealtimeReflection>(0.0f, "FX/PlanarReflection");
        }
        box("Red", {0, 1, 0}, unlit(kRed));
        box("Green", {3, -1.2f, 2}, unlit(kGreen));
        frame();
        frame();
        const auto image = screen();
        // The red cube's mirror image at y = -1 is seen on the mirror.
        const Rgb mirrored = pixelAt(image, *cam, {0, -1, 0});
        EXPECT_GT(mirrored.r, 150) << kind << " " << mirrored;
        EXPECT_LT(mirrored.g, 60) << kind << " " << mirrored;
        // Where the green cube's image would lie, the mirror shows the sky colour only.
        const Rgb below = pixelAt(image, *cam, {3, 1.2f, 2});
        EXPECT_TRUE(near(below, rgb(kBackground), 12)) << kind << " " << below;
        // The mirror's own base colour is black: the surface outside any image shows the sky.
        const Rgb sky = pixelAt(image, *cam, {-6, 0, 6});
        EXPECT_TRUE(near(sky, rgb(kBackground), 12)) << kind << " " << sky;
        TearDown();
        SetUp();
    }
}

// Pixels: the reflection lines up with the viewer when the viewer fills only part of the screen,
// also when the 3D view is drawn into a smaller image stretched over the screen.
TEST_F(MirrorTest, ReflectionLinesUpInASubViewport) {
    struct Case {
        const char* name;
        int imageWidth, imageHeight;  // the size the game set; the display stays kWidth × kHeight
        engine::Rect rect;
    };
    const Case cases[] = {
        {"right part of the screen", kWidth, kHeight, {0.5f, 0.25f, 0.5f, 0.75f}},
        {"scaled image, offset rect", kWidth / 2, kHeight / 2, {0.3f, 0.1f, 0.7f, 0.9f}},
    };
    for (const Case& c : cases) {
        engine::Screen::setResolution(c.imageWidth, c.imageHeight, c.imageWidth != kWidth);
        Camera* cam = camera({0, 6, -6}, {45, 0, 0});
        cam->farClipPlane = 60.0f;
        cam->rect = c.rect;
        mirror<MirrorReflection>();
        box("Red", {0, 1, 0}, unlit(kRed));
        frame();
        frame();
        const auto image = screen();
        // Camera pixels are in the set size; the screen shows them stretched to the display.
        const float sx = static_cast<float>(kWidth) / static_cast<float>(c.imageWidth);
        const float sy = static_cast<float>(kHeight) / static_cast<float>(c.imageHeight);
        auto at = [&](const Vector3& world) {
            const Vector3 s = cam->worldToScreenPoint(world);
            return pixel(image, static_cast<int>(s.x * sx),
                         kHeight - 1 - static_cast<int>(s.y * sy));
        };
        const Rgb cube = at({0, 1, 0});
        EXPECT_GT(cube.r, 150) << c.name << " " << cube;
        // The cube's mirror image is seen right below it, where the mirror shows y = -1.
        const Rgb mirrored = at({0, -1, 0});
        EXPECT_GT(mirrored.r, 150) << c.name << " " << mirrored;
        EXPECT_LT(mirrored.g, 60) << c.name << " " << mirrored;
        // Beside the image the mirror shows the sky only.
        for (const Vector3& aside : {Vector3{-3.5f, 0, 0}, Vector3{3.5f, 0, 0}}) {
            const Rgb sky = at(aside);
            EXPECT_TRUE(near(sky, rgb(kBackground), 12)) << c.name << " " << sky;
        }
        engine::Screen::setResolution(kWidth, kHeight, false);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace rendering

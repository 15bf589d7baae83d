// MobileShadow: placement of the viewpoint and quad, which casters it draws, its hooks, and the
// shadow it leaves on the ground.
#include <gtest/gtest.h>

#include "engine/render/assets/texture.h"
#include "engine/render/scene/command_buffer.h"
#include "rendering/shadows/mobile_shadow.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace rendering {
namespace {

using engine::Camera;
using engine::CameraEvent;
using engine::CommandBuffer;
using engine::GameObject;
using engine::MeshRenderer;
using engine::Vector3;
using namespace engine::scene_gl_test;

// Drives MobileShadow from placement through recorded draw commands to the darkened ground. The
// fixture builds a caster root, a sun, a quad and an inactive view that carries the component.
// Waking the view collects the casters and attaches the command buffer to the main camera, so
// tests create the camera and parent their casters before they activate it. Later frames record
// the draws again and move the viewpoint. All casters that should be kept share this layer.
constexpr int kCasterLayer = 9;

class MobileShadowTest : public SceneGlTest {
protected:
    // The component on an inactive object, so its scene fields are set before it wakes.
    MobileShadow* shadow(const Vector3& directionEuler, const Vector3& rootPosition) {
        GameObject* root = GameObject::create("Casters");
        root->transform().setPosition(rootPosition);
        GameObject* dir = GameObject::create("Sun");
        dir->transform().setEulerAngles(directionEuler);
        auto quadMaterial = material(shader("MobileShadow/Quad"), {0, 0, 0, 0.8f});
        MeshRenderer* quad =
            object("ShadowQuad", engine::meshes::quad(1.0f), {0, 0, 0}, quadMaterial);
        GameObject* view = GameObject::create("ShadowView");
        view->setActive(false);
        auto* s = view->addComponent<MobileShadow>();
        s->root = &root->transform();
        s->plane = quad;
        s->direction = &dir->transform();
        s->drawingMaterial = material(shader("MobileShadow/Drawing"), kBlack);
        // A bit mask, not a layer number: layer 9 becomes 1 << 9 = 512.
        s->layers = 1 << kCasterLayer;
        s->offset = 10.0f;
        // Half the width of the covered square; the quad is expected to be scaled to 2 * 2 = 4.
        s->size = 2.0f;
        return s;
    }
    MeshRenderer* caster(MobileShadow* s, const char* name, int layer, const Vector3& local) {
        MeshRenderer* r = box(name, {0, 0, 0}, unlit(kRed));
        // The local position set next is relative to the root, so with the root at height 1, {1,
        // 0, 0} ends up at (1, 1, 0) in the world.
        r->transform().setParent(&*s->root, false);
        r->transform().setLocalPosition(local);
        r->gameObject().setLayer(layer);
        return r;
    }
    // Keeps the order of recording and skips other kinds of command, so comparing the result
    // checks both which casters are drawn and their sequence.
    static std::vector<const engine::Renderer*> drawn(const CommandBuffer& cb) {
        std::vector<const engine::Renderer*> out;
        for (const auto& c : cb.commands()) {
            if (c.kind == CommandBuffer::Command::Kind::DrawRenderer) {
                out.push_back(c.renderer.get());
            }
        }
        return out;
    }
};

TEST_F(MobileShadowTest, LooksDownFromAboveTheRootAndLaysTheQuadUnderIt) {
    // Rolling the light about its own axis must not turn the viewpoint, so both rolls expect the
    // same result.
    for (float roll : {0.0f, 37.0f}) {
        camera({0, 5, -8}, {30, 0, 0});
        MobileShadow* s = shadow({90, 0, roll}, {0, 1, 0});
        s->gameObject().setActive(true);
        s->SetupTransform();
        s->SetupPlaneTransform();
        const Vector3 p = s->transform().position();
        EXPECT_NEAR(p.x, 0, 1e-4f) << roll;
        // Root height 1 plus offset 10, straight up against the light.
        EXPECT_NEAR(p.y, 11, 1e-4f) << roll;
        EXPECT_NEAR(p.z, 0, 1e-4f) << roll;
        EXPECT_NEAR(s->transform().eulerAngles().z, 0, 1e-3f) << roll;
        const engine::Transform& quad = s->plane->transform();
        EXPECT_NEAR(quad.localScale().x, 4, 1e-3f) << roll;
        EXPECT_NEAR(quad.localScale().y, 4, 1e-3f) << roll;
        EXPECT_NEAR(quad.position().x, 0, 1e-3f) << roll;
        // Slightly above the ground plane at y = 0, since coplanar surfaces would flicker.
        EXPECT_FLOAT_EQ(quad.position().y, 0.01f) << roll;
        EXPECT_NEAR(quad.position().z, 0, 1e-3f) << roll;
        // Face up.
        EXPECT_NEAR(quad.forward().y, -1, 1e-4f) << roll;
        // Swaps in a fresh world for the next roll; the closing SetUp leaves one for the
        // framework's own TearDown to end.
        TearDown();
        SetUp();
    }
}

TEST_F(MobileShadowTest, ALightThatNeverMeetsTheGroundLeavesTheQuadWhereItWas) {
    camera({0, 5, -8}, {30, 0, 0});
    // With no pitch the light runs level, parallel to the ground, so there is no point where the
    // quad could be laid.
    MobileShadow* s = shadow({0, 0, 0}, {0, 1, 0});
    s->gameObject().setActive(true);
    // Set after waking, so a placement made at that moment cannot be mistaken for one made by the
    // calls below.
    s->plane->transform().setPosition({1, 2, 3});
    s->SetupTransform();
    s->SetupPlaneTransform();
    EXPECT_EQ(s->plane->transform().position(), Vector3(1, 2, 3));
}

TEST_F(MobileShadowTest, DrawsActiveCastersOnItsLayersWhileEnabled) {
    Camera* main = camera({0, 5, -8}, {30, 0, 0});
    MobileShadow* s = shadow({90, 0, 0}, {0, 1, 0});
    MeshRenderer* kept = caster(s, "Kept", kCasterLayer, {0, 0, 0});
    MeshRenderer* otherLayer = caster(s, "OtherLayer", 0, {1, 0, 0});
    MeshRenderer* asleep = caster(s, "Asleep", kCasterLayer, {-1, 0, 0});
    asleep->gameObject().setActive(false);
    s->gameObject().setActive(true);
    // The layer is tested when casters are collected but the active state only when they are
    // drawn, so the sleeping one is in the list already.
    ASSERT_EQ(s->casters.size(), 2u);
    EXPECT_EQ(s->casters[0].get(), kept);
    EXPECT_EQ(s->casters[1].get(), asleep);
    EXPECT_EQ(s->plane->material()->mainTexture(), s->texture);
    EXPECT_EQ(s->texture->width(), 512);
    EXPECT_EQ(s->texture->depth(), 0);
    ASSERT_EQ(main->commandBuffers(CameraEvent::AfterEverything).size(), 1u);

    frame();
    EXPECT_EQ(drawn(*s->command), std::vector<const engine::Renderer*>{kept});
    asleep->gameObject().setActive(true);
    frame();
    // The list is recorded afresh each frame: Kept appears once, not a second time from the frame
    // before.
    EXPECT_EQ(drawn(*s->command), (std::vector<const engine::Renderer*>{kept, asleep}));
    (void)otherLayer;

    // Disabled: no hooks, nothing attached; the viewpoint stays where it was.
    s->setEnabled(false);
    EXPECT_TRUE(main->commandBuffers(CameraEvent::AfterEverything).empty());
    // Moving the view and emptying the buffer make a stray hook visible, as it would pull the view
    // back or record draws again.
    s->transform().setPosition({50, 50, 50});
    s->command->clear();
    frame();
    EXPECT_EQ(s->transform().position(), Vector3(50, 50, 50));
    EXPECT_EQ(s->command->size(), 0u);
    s->setEnabled(true);
    // Exactly one buffer: enabling again must attach it without leaving a duplicate.
    EXPECT_EQ(main->commandBuffers(CameraEvent::AfterEverything).size(), 1u);
    frame();
    EXPECT_NEAR(s->transform().position().y, 11, 1e-4f);
}

// Pixels: the casters are hidden from the main camera, so only their shadow shows.
TEST_F(MobileShadowTest, SilhouetteDarkensTheGroundUnderTheCaster) {
    Camera* main = camera({0, 8, -4}, {60, 0, 0});
    // Clears bit 9 and leaves the other layers visible.
    main->cullingMask = ~(1 << kCasterLayer);
    object("Ground", engine::meshes::plane(20.0f, 1), {0, 0, 0}, unlit(kWhite));
    MobileShadow* s = shadow({90, 0, 0}, {0, 1, 0});
    caster(s, "Caster", kCasterLayer, {0, 0, 0});
    s->gameObject().setActive(true);
    frame();
    frame();
    frame();
    const auto image = screen();
    const Rgb under = pixelAt(image, *main, {0, 0, 0});
    // The quad is 4 wide and centred on the origin, so it ends at 2 and this point at 3 must keep
    // the plain ground colour.
    const Rgb beside = pixelAt(image, *main, {3, 0, 3});
    EXPECT_TRUE(near(beside, rgb(kWhite), 6)) << beside;
    EXPECT_LT(under.r, 120) << under;
    // Equal channels mean grey; a red tint would show the caster's own colour reaching the ground.
    EXPECT_TRUE(near(under, Rgb{under.r, under.r, under.r}, 6)) << under;
}

}  // namespace
}  // namespace rendering

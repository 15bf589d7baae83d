// ShadowProjector: its light camera, the casters it collects and the box it fits them in.
#include <gtest/gtest.h>

#include "engine/core/layer_mask.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/projector.h"
#include "rendering/shadows/decal_param.h"
#include "rendering/shadows/shadow_projector.h"
#include "tests/rendering/scene_gl_names.h"

namespace rendering {
namespace {

using namespace scene_gl_names;

// Must match the number the layer table gives the name "ShadowCaster". The first test asserts that
// match at its start, so a renumbered layer stops it there instead of showing up as puzzling mask
// mismatches.
constexpr int kShadowCaster = 8;

class ShadowProjectorTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // The layer names have to be loaded before a test looks up "ShadowCaster" by name.
        engine::LayerMask::load();
    }
    // Builds a projector that looks straight down, since 90 degrees about x turns forward towards
    // the ground. It returns before a frame has run, so a test can still change fields such as
    // boundsOffset and have the first fit use them.
    ShadowProjector* projector() {
        GameObject* go = GameObject::create("Shadow Projector");
        go->transform().setEulerAngles({90, 0, 0});
        auto* p = go->addComponent<engine::Projector>();
        p->orthographic = true;
        p->material = material(shader("Projector/Shadow"), {0, 0, 0, 0.7f});
        auto* s = go->addComponent<ShadowProjector>();
        s->shadowReplaceShader = shader("Hidden/ShadowSilhouette");
        return s;
    }
    MeshRenderer* child(GameObject* plane, const char* name, int layer, const Vector3& at) {
        MeshRenderer* r = box(name, at, unlit(kRed));
        r->transform().setParent(&plane->transform(), true);
        r->gameObject().setLayer(layer);
        return r;
    }
};

TEST_F(ShadowProjectorTest, FitsItsCastersAndLaysTheirShadowOnTheGround) {
    ASSERT_EQ(engine::LayerMask::nameToLayer("ShadowCaster"), kShadowCaster);
    Camera* main = camera({100, 8, 96}, {60, 0, 0});
    // Layer 8 is masked out of the main camera, so the red box is not drawn over the ground point
    // tested below. What darkens that pixel is therefore the shadow and not the box itself.
    main->cullingMask = ~(1 << kShadowCaster);
    object("Ground", engine::meshes::plane(40.0f, 1), {100, 0, 100}, unlit(kWhite));
    GameObject* plane = GameObject::create("Plane");
    MeshRenderer* a = child(plane, "A", kShadowCaster, {100, 1, 100});
    child(plane, "Other layer", 0, {130, 1, 130});
    GameObject* empty = GameObject::create("No renderer");
    empty->transform().setParent(&plane->transform(), true);
    empty->setLayer(kShadowCaster);
    ShadowProjector* s = projector();
    frame();

    // Of the plane's three children, only the two on the caster layer are listed. The one without
    // a renderer still takes a slot, as a null entry, so code that walks the list has to check
    // each entry.
    ASSERT_EQ(s->_shadowCasterList.size(), 2u);
    EXPECT_EQ(s->_shadowCasterList[0].get(), a);
    EXPECT_FALSE(s->_shadowCasterList[1]);
    ASSERT_TRUE(s->_lightCamera);
    EXPECT_EQ(s->_lightCamera->cullingMask, 1 << kShadowCaster);
    EXPECT_EQ(s->_shadowTex->width(), kWidth);
    EXPECT_EQ(s->_shadowTex->depth(), 0);
    EXPECT_EQ(s->_projector->material->getTexture("_ShadowTex"), s->_shadowTex);
    EXPECT_EQ(s->_projector->ignoreLayers, 1 << kShadowCaster);
    // The bounds object holds a real box collider, left at the origin at its default size.
    ASSERT_TRUE(s->_boundsCollider);
    EXPECT_EQ(&s->_boundsCollider->gameObject(), GameObject::find("Test use to show bounds"));
    EXPECT_EQ(s->_boundsCollider->size, Vector3(1.0f));
    EXPECT_EQ(s->_boundsCollider->transform().position(), Vector3(0.0f));

    // The box is the caster's own (side 1) padded by 1 on every side, not stretched to the
    // world origin; the camera looks down onto its top.
    const engine::Bounds box = s->casterBounds();
    // The box of side 1 has half-size 0.5, and the padding of 1 makes it 1.5. The null entry must
    // add nothing here.
    EXPECT_NEAR(box.center.x, 100, 1e-3f);
    EXPECT_NEAR(box.extents.x, 1.5f, 1e-3f);
    const Vector3 p = s->transform().position();
    EXPECT_NEAR(p.x, 100, 1e-3f);
    // The top of the padded box is the caster's centre height 1 plus 1.5, which is 2.5. Looking
    // down from there, the half-height is 1.5 and the far plane is the full depth, 3.
    EXPECT_NEAR(p.y, 2.5f, 1e-3f);
    EXPECT_NEAR(s->_projector->orthographicSize, 1.5f, 1e-3f);
    EXPECT_NEAR(s->_projector->farClipPlane, 3.0f, 1e-3f);
    EXPECT_EQ(s->_projector->aspectRatio, s->_lightCamera->aspect());

    frame();
    frame();
    const auto image = screen();
    const Rgb under = pixelAt(image, *main, {100, 0, 100});
    // The padded box ends at x = 101.5, so a point at 104 lies clear of the shadow and has to keep
    // the ground's white.
    const Rgb beside = pixelAt(image, *main, {104, 0, 100});
    EXPECT_TRUE(near(beside, rgb(kWhite), 6)) << beside;
    EXPECT_LT(under.r, 140) << under;
}

TEST_F(ShadowProjectorTest, WithoutPlaneOrCastersItStillFitsAroundThePadding) {
    camera({0, 5, -8}, {30, 0, 0});
    ShadowProjector* s = projector();
    s->boundsOffset = 2.0f;
    frame();
    // With nothing to fit, the padding alone gives the box its size: an offset of 2 means a
    // half-height of 2 and a depth of 4.
    EXPECT_TRUE(s->_shadowCasterList.empty());
    EXPECT_NEAR(s->_projector->orthographicSize, 2.0f, 1e-3f);
    EXPECT_NEAR(s->_projector->farClipPlane, 4.0f, 1e-3f);
}

}  // namespace
}  // namespace rendering

#include "engine/render/scene/light.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace engine::scene_gl_test {
namespace {

// A dark ground seen from above, lit only by what the night brings: a spot light's cone and a
// fill light, through every lit ground shader.
class SpotLightTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        if (!engine_) {
            return;
        }
        RenderSettings::ambientLight() = kBlack;
        // The sun at night: pointing straight up, it reaches nothing on the ground.
        GameObject* sunObject = GameObject::create("Sun");
        sunObject->transform().setEulerAngles({-90, 0, 0});
        RenderSettings::sun() = sunObject->addComponent<Light>();
        cam = camera({0, 40, 10}, {90, 0, 0});
        cam->fieldOfView = 60.0f;
        cam->farClipPlane = 100.0f;
    }

    Light* spot(const Vector3& position, const Vector3& euler) {
        GameObject* go = GameObject::create("Beam");
        go->transform().setPosition(position);
        go->transform().setEulerAngles(euler);
        Light* l = go->addComponent<Light>();
        l->type = LightType::Spot;
        l->intensity = 1.5f;
        l->range = 30.0f;
        l->spotAngle = 40.0f;
        return l;
    }

    Camera* cam = nullptr;
};

const char* const kGroundShaders[] = {"Standard", "Terrain/Splat", "Shadows/DepthMapReceiver"};

TEST_F(SpotLightTest, ABeamLightsTheGroundInsideItsConeAndWithinItsRange) {
    // From 2 m up, along +z and tilted down: the ground ahead is lit, beside, behind and past the
    // range it stays dark.
    spot({0, 2, 0}, {20, 0, 0});
    MeshRenderer* ground = object("Ground", meshes::plane(80.0f, 1), {0, 0, 10}, nullptr);
    for (const char* name : kGroundShaders) {
        SCOPED_TRACE(name);
        ground->sharedMaterials = {material(shader(name), kWhite)};
        frame();
        const auto shot = screen();
        const Rgb ahead = pixelAt(shot, *cam, {0, 0, 6});
        EXPECT_GT(ahead.r, 60) << "in the beam " << ahead;
        EXPECT_GT(ahead.r, pixelAt(shot, *cam, {0, 0, 16}).r) << "fading with distance";
        for (const Vector3& dark : {Vector3{12, 0, 6}, Vector3{0, 0, -4}, Vector3{0, 0, 32}}) {
            const Rgb p = pixelAt(shot, *cam, dark);
            EXPECT_LT(p.r, 6) << "outside the beam at " << dark.x << ", " << dark.z << " " << p;
        }
    }
}

TEST_F(SpotLightTest, ADisabledBeamLightsNothingAndAFillLightShowsTheLandsShape) {
    Light* beam = spot({0, 2, 0}, {20, 0, 0});
    beam->setEnabled(false);
    // Moonlight: a faint directional light besides the sun, from the side.
    GameObject* moonObject = GameObject::create("Moon");
    moonObject->transform().setEulerAngles({45, 90, 0});
    Light* moon = moonObject->addComponent<Light>();
    moon->color = {0.5f, 0.6f, 1.0f, 1.0f};
    moon->intensity = 0.5f;
    MeshRenderer* ground = object("Ground", meshes::plane(80.0f, 1), {0, 0, 10}, nullptr);
    // A slope facing the moon and one facing away, so the land's shape reads.
    MeshRenderer* facing = object("Facing", meshes::plane(6.0f, 1), {-8, 1, 10}, nullptr);
    facing->transform().setEulerAngles({0, 0, 40});
    MeshRenderer* away = object("Away", meshes::plane(6.0f, 1), {8, 1, 10}, nullptr);
    away->transform().setEulerAngles({0, 0, -40});
    for (const char* name : kGroundShaders) {
        SCOPED_TRACE(name);
        for (MeshRenderer* r : {ground, facing, away}) {
            r->sharedMaterials = {material(shader(name), kWhite)};
        }
        frame();
        const auto shot = screen();
        const Rgb flat = pixelAt(shot, *cam, {0, 0, 6});
        EXPECT_GT(flat.b, 40) << "moonlit ground " << flat;
        EXPECT_GT(flat.b, flat.r) << "bluish " << flat;
        EXPECT_LT(flat.b, 140) << "faint, the beam is off " << flat;
        const Rgb lit = pixelAt(shot, *cam, {-8, 1, 10});
        const Rgb shade = pixelAt(shot, *cam, {8, 1, 10});
        EXPECT_GT(lit.b, shade.b + 20) << lit << " against " << shade;
    }
    // Without the fill light the night is black where no beam reaches.
    moon->setEnabled(false);
    frame();
    EXPECT_LT(pixelAt(screen(), *cam, {0, 0, 6}).b, 4);
}

}  // namespace
}  // namespace engine::scene_gl_test

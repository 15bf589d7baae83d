/*
 * Tests which light and shadow data the pipeline hands to the device: a test builds a small scene,
 * sets quality options, runs frames and reads the recorded draws back. The fixture supplies a sun
 * with hard shadows and a camera tagged as the main one, and the shadow pass depends on both.
 * Recorded draws pile up from frame to frame, so stale ones have to be cleared with
 * device->reset() before a later frame is measured. The tests of point, spot and fill lights turn
 * the sun's shadows off, so that one box gives one draw.
 */
#include <cmath>
#include <functional>

#include "engine/render/scene/light.h"
#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

// Public members let the lambdas in a case table reach sun and cam through a LightShadowTest&; a
// test class derived from this one could not reach protected members that way.
class LightShadowTest : public PipelineTest {
public:
    // The base constructor has already registered the render types and made the recording device
    // current, so components can be added here.
    LightShadowTest() {
        GameObject* go = GameObject::create("Sun");
        go->transform().setEulerAngles({50, -30, 0});
        sun = go->addComponent<Light>();
        sun->shadows = LightShadows::Hard;
        cam = camera("Cam", {0, 2, -10});
    }

    // Returns pointers into device->draws. They dangle as soon as the log is reset or another draw
    // is appended, so use them before the next frame.
    std::vector<const RecordedDraw*> shadowDraws() const {
        std::vector<const RecordedDraw*> out;
        for (const auto& d : device->draws) {
            if (isShadowDraw(d)) {
                out.push_back(&d);
            }
        }
        return out;
    }

    Light* sun = nullptr;
    Camera* cam = nullptr;
};

TEST_F(LightShadowTest, CastersFillTheSunsMapAndReceiversSampleIt) {
    // The three boxes differ in colour so that their draws can be told apart: red casts without
    // being seen, green casts and is seen, blue is seen but neither casts nor receives.
    MeshRenderer* only = box("OnlyShadow", {-2, 0, 0}, material(opaque, kRed));
    only->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    MeshRenderer* both = box("Both", {0, 0, 0}, material(opaque, kGreen));
    MeshRenderer* none = box("NoCast", {2, 0, 0}, material(opaque, kBlue));
    none->shadowCastingMode = ShadowCastingMode::Off;
    none->receiveShadows = false;
    // This is global state, so it is put back right after the frame, before an ASSERT below can
    // leave the test early and carry it into the next one.
    GL::invertCulling() = true;
    frame();
    GL::invertCulling() = false;

    const auto casts = shadowDraws();
    ASSERT_EQ(casts.size(), 2u);
    ASSERT_TRUE(sun->shadowMap());
    for (const RecordedDraw* d : casts) {
        EXPECT_EQ(d->target, sun->shadowMap()->gpuHandle());
        EXPECT_FALSE(d->state.invertWinding) << "the sun's view is never mirrored";
    }
    EXPECT_EQ(device->targetDescs[sun->shadowMap()->gpuHandle()].format, TextureFormat::Depth);
    EXPECT_EQ(colourDraws(kRed), 0u);
    EXPECT_EQ(colourDraws(kGreen), 1u);
    EXPECT_EQ(colourDraws(kBlue), 1u);
    EXPECT_EQ(RenderStats::lastFrame().shadowDrawCalls, 2);
    // Two casters of 12 triangles each give 24. The 4 draw calls below are those 2 shadow draws
    // plus the green and blue colour draws.
    EXPECT_EQ(RenderStats::lastFrame().shadowTriangles, 24);
    EXPECT_EQ(RenderStats::lastFrame().drawCalls, 4);

    for (const auto& d : device->draws) {
        if (isShadowDraw(d)) {
            continue;
        }
        // The map and its matrix are bound for the blue box as well; what switches its shadows off
        // is the z of u_ShadowParams.
        const bool receives = isColour(d, kGreen);
        EXPECT_EQ(d.vec4("u_ShadowParams").z, receives ? 1.0f : 0.0f);
        EXPECT_EQ(d.texture("u_ShadowMap"), sun->shadowMap()->gpuHandle());
        EXPECT_EQ(d.mat4("u_ShadowMatrix"), sun->shadowMatrix());
        EXPECT_TRUE(d.state.invertWinding);
    }
    // Every caster lands inside the map, in uv and depth.
    for (MeshRenderer* r : {only, both}) {
        // The matrix takes a world position straight to the 0..1 range of the map, not to -1..1
        // clip space, and the result is compared without a divide by w.
        const Vector4 p = sun->shadowMatrix() * Vector4(r->bounds().center, 1.0f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(p[i], 0.0f);
            EXPECT_LT(p[i], 1.0f);
        }
    }
    // The light's forward is the direction it shines.
    EXPECT_EQ(device->draws.back().vec4("u_LightDirection"), Vector4(sun->direction(), 0.0f));
}

// A phone may hold only the GLES 3.0 minimum of 2048 a side; the map is then as large as it can
// be, the level keeps what it asked for, and nothing warns every time the map is made.
TEST_F(LightShadowTest, ShadowMapResolutionIsClampedToTheDevicesLimit) {
    box("Caster", {0, 0, 0}, material(opaque, kGreen));
    DeviceLimits small;
    small.maxTextureSize = 512;
    // This device takes the recording one's place, so nothing below is logged in device->draws;
    // the checks read the shadow map itself and the captured log instead.
    auto null = makeNullDevice(small);
    RenderDevice::setCurrent(null.get());
    struct Case {
        int asked;
        int expected;
    };
    // Both ends of the range are covered: 4096 and 100000 come down to the limit of 512, 1 is
    // raised to the floor of 16, and 16 passes unchanged.
    for (const Case c : {Case{4096, 512}, Case{16, 16}, Case{100000, 512}, Case{1, 16}}) {
        SCOPED_TRACE(c.asked);
        QualitySettings::setShadowResolution(c.asked);
        EXPECT_EQ(QualitySettings::shadowResolution(), c.expected);
        frame();
        ASSERT_TRUE(sun->shadowMap());
        EXPECT_EQ(sun->shadowMap()->width(), c.expected);
    }
    QualitySettings::setShadowResolution(4096);
    frame();
    EXPECT_EQ(Log::count("past the device's limit"), 0u);

    // The same setting on a device with room for it.
    RenderDevice::setCurrent(device.get());
    // The clamp is applied on reading, against the current device. The stored 4096 therefore reads
    // as 2048 here and as 4096 once no device is current.
    EXPECT_EQ(QualitySettings::shadowResolution(), 2048);
    RenderDevice::setCurrent(nullptr);
    EXPECT_EQ(QualitySettings::shadowResolution(), 4096);
    RenderDevice::setCurrent(device.get());
}

TEST_F(LightShadowTest, NoShadowPassWhenShadowsAreOffAnywhere) {
    struct Case {
        const char* name;
        std::function<void(LightShadowTest&)> change;
    };
    const Case cases[] = {
        {"light without shadows", [](LightShadowTest& t) { t.sun->shadows = LightShadows::None; }},
        {"zero shadow distance", [](LightShadowTest&) { QualitySettings::setShadowDistance(0); }},
        {"quality without shadows", [](LightShadowTest&) { QualitySettings::setShadows(false); }},
        {"no main camera", [](LightShadowTest& t) { t.cam->gameObject().setTag("Untagged"); }},
        {"sun disabled", [](LightShadowTest& t) { t.sun->setEnabled(false); }},
    };
    box("Box", {0, 0, 0}, material(opaque, kGreen));
    for (const Case& c : cases) {
        // Puts back what an earlier case may have changed, so that c.change is the single reason
        // for the missing shadow pass.
        QualitySettings::reset();
        sun->shadows = LightShadows::Soft;
        sun->setEnabled(true);
        cam->gameObject().setTag("MainCamera");
        c.change(*this);
        // Two frames, so a map left from an earlier frame is stale too.
        frame();
        // Drops the draws of the first frame; the one box must then account for exactly one draw.
        device->reset();
        frame();
        EXPECT_TRUE(shadowDraws().empty()) << c.name;
        EXPECT_EQ(RenderStats::lastFrame().shadowDrawCalls, 0) << c.name;
        ASSERT_EQ(device->draws.size(), 1u) << c.name;
        EXPECT_EQ(device->draws[0].vec4("u_ShadowParams").z, 0.0f) << c.name;
    }
}

TEST_F(LightShadowTest, PassRunsOncePerFrameOverCastersWithinTheShadowDistance) {
    // Near is about 10 units from the camera and Far about 210, so a distance of 30 separates
    // them.
    QualitySettings::setShadowDistance(30.0f);
    box("Near", {0, 0, 0}, material(opaque, kGreen));
    box("Far", {0, 0, 200}, material(opaque, kRed));
    // An opaque shader without a caster pass still casts; a transparent one does not.
    box("Plain", {1, 0, 2},
        material(makeShader("Test/NoCaster", "RenderType=Opaque", false), kBlue));
    box("Glass", {-1, 0, 2}, material(transparent, kWhite));
    frame();
    const auto casts = shadowDraws();
    ASSERT_EQ(casts.size(), 2u);
    // The order of the casters is left open, so either position will do. Plain's shader has no
    // caster pass of its own, yet its shadow draw still carries the material's colour.
    EXPECT_TRUE(isColour(*casts[0], kGreen) || isColour(*casts[1], kGreen));
    EXPECT_TRUE(isColour(*casts[0], kBlue) || isColour(*casts[1], kBlue));
    EXPECT_EQ(colourDraws(kRed), 1u) << "still drawn in colour";

    device->reset();
    cam->render();
    EXPECT_TRUE(shadowDraws().empty()) << "the frame's map is reused by renders on demand";
    frame();
    EXPECT_EQ(shadowDraws().size(), 2u);
}

TEST_F(LightShadowTest, PointLightsPerDrawFollowThePixelLightLimit) {
    sun->shadows = LightShadows::None;
    MeshRenderer* r = box("Box", {0, 0, 0}, material(opaque, kWhite));
    // A place for a point light, not a spot light.
    struct Spot {
        Vector3 position;
        float intensity;
        float range;
    };
    // Out of reach, then falling brightness.
    const Spot spots[] = {{{30, 0, 0}, 9.0f, 5.0f},  {{0, 2, 0}, 5.0f, 10.0f},
                          {{0, -2, 0}, 4.0f, 10.0f}, {{2, 0, 0}, 3.0f, 10.0f},
                          {{-2, 0, 0}, 2.0f, 10.0f}, {{0, 0, 2}, 1.0f, 10.0f}};
    // The first light is the brightest but sits 30 units away with a range of 5. The other five
    // are 2 units away with a range of 10, and their distinct intensities leave one possible
    // order.
    for (const Spot& s : spots) {
        GameObject* go = GameObject::create("Point");
        go->transform().setPosition(s.position);
        Light* l = go->addComponent<Light>();
        l->type = LightType::Point;
        l->intensity = s.intensity;
        l->range = s.range;
    }
    struct Case {
        int limit;
        int expected;
    };
    // Five lights reach the box, but a limit of 8 yields 4: a draw takes at most four point
    // lights, whatever the setting.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{8, 4}}) {
        QualitySettings::setPixelLightCount(c.limit);
        device->reset();
        frame();
        ASSERT_EQ(device->draws.size(), 1u);
        const RecordedDraw& d = device->draws[0];
        // at() throws when the name is missing, so the count has to be sent even when it is 0.
        ASSERT_EQ(d.uniforms.at("u_PointLightCount").intValue, c.expected) << c.limit;
        const auto& pos = d.floats("u_PointLightPosition");
        const auto& color = d.floats("u_PointLightColor");
        for (int i = 0; i < c.expected; ++i) {
            // Skips the light that is out of reach: slot 0 must hold spots[1] with intensity 5. A
            // slot is four floats, with the range in the fourth of the position array.
            const Spot& s = spots[i + 1];
            EXPECT_EQ(Vector3(pos[i * 4], pos[i * 4 + 1], pos[i * 4 + 2]), s.position);
            EXPECT_EQ(pos[i * 4 + 3], s.range);
            // Red equals the bare intensity because the lights keep their default colour.
            EXPECT_EQ(color[i * 4], s.intensity);
        }
    }
    (void)r;
}

TEST_F(LightShadowTest, SpotLightsPerDrawAreThoseWhoseConeReachesTheObject) {
    sun->shadows = LightShadows::None;
    box("Box", {0, 0, 0}, material(opaque, kWhite));
    struct Beam {
        const char* what;
        Vector3 position;
        Vector3 euler;
        float range;
        bool reaches;
    };
    // Looking along +z unless turned; the box spans -0.5..0.5.
    const Beam beams[] = {
        {"aimed at the box", {0, 1, -6}, {10, 0, 0}, 20.0f, true},
        {"grazing it with the cone's edge", {3, 0, -6}, {0, 0, 0}, 20.0f, true},
        {"aimed away", {0, 0, -6}, {0, 180, 0}, 20.0f, false},
        {"beside it, looking past", {8, 0, -6}, {0, 0, 0}, 20.0f, false},
        {"out of range", {0, 0, -30}, {0, 0, 0}, 20.0f, false},
    };
    // The full angle of 40 degrees gives a half-angle of 20. For the grazing beam the box's centre
    // lies atan(3/6), about 26.6 degrees, off the axis, so a test of the centre alone would drop
    // it; the object's extent has to count.
    for (const Beam& b : beams) {
        SCOPED_TRACE(b.what);
        GameObject* go = GameObject::create("Beam");
        go->transform().setPosition(b.position);
        go->transform().setEulerAngles(b.euler);
        Light* l = go->addComponent<Light>();
        l->type = LightType::Spot;
        l->range = b.range;
        l->spotAngle = 40.0f;
        // Lit per pixel whatever the quality level allows point lights.
        QualitySettings::setPixelLightCount(0);
        device->reset();
        frame();
        ASSERT_EQ(device->draws.size(), 1u);
        const RecordedDraw& d = device->draws[0];
        EXPECT_EQ(d.uniforms.at("u_SpotLightCount").intValue, b.reaches ? 1 : 0);
        EXPECT_EQ(d.uniforms.at("u_PointLightCount").intValue, 0);
        if (b.reaches) {
            const auto& pos = d.floats("u_SpotLightPosition");
            const auto& dir = d.floats("u_SpotLightDirection");
            EXPECT_EQ(Vector3(pos[0], pos[1], pos[2]), b.position);
            EXPECT_EQ(pos[3], b.range);
            EXPECT_LT(glm::distance(Vector3(dir[0], dir[1], dir[2]), l->direction()), 1e-5f);
            // The fourth component is the cosine of half the spot angle: 40 degrees gives cos 20,
            // about 0.94.
            EXPECT_NEAR(dir[3], std::cos(glm::radians(20.0f)), 1e-5f);
        }
        // Removes the beam before the next case; left in the scene, one that reaches the box would
        // be counted again.
        destroyImmediate(go);
    }
}

TEST_F(LightShadowTest, ASecondDirectionalLightReachesDrawsAsTheFillLight) {
    sun->shadows = LightShadows::None;
    box("Box", {0, 0, 0}, material(opaque, kWhite));
    GameObject* go = GameObject::create("Moon");
    go->transform().setEulerAngles({60, 0, 0});
    Light* moon = go->addComponent<Light>();
    moon->color = {0.5f, 0.5f, 1.0f, 1.0f};
    moon->intensity = 0.2f;
    // On first, then off, so the second round also shows that the fill light of the earlier frame
    // does not linger.
    for (bool on : {true, false}) {
        moon->setEnabled(on);
        device->reset();
        frame();
        ASSERT_EQ(device->draws.size(), 1u);
        const auto& colour = device->draws[0].floats("u_FillLightColor");
        const auto& dir = device->draws[0].floats("u_FillLightDirection");
        // Blue 1.0 times intensity 0.2 gives 0.2. The element is read in both rounds, so the
        // uniform has to be sent, as zero, even without a fill light.
        EXPECT_NEAR(colour[2], on ? 0.2f : 0.0f, 1e-6f);
        if (on) {
            EXPECT_LT(glm::distance(Vector3(dir[0], dir[1], dir[2]), moon->direction()), 1e-5f);
        }
        // The sun keeps its own uniforms.
        const auto& sunDir = device->draws[0].floats("u_LightDirection");
        EXPECT_LT(glm::distance(Vector3(sunDir[0], sunDir[1], sunDir[2]), sun->direction()), 1e-5f);
    }
}

}  // namespace
}  // namespace engine::pipeline_test

/*
 * Checks that toggles and stored settings end up in the sky, ambient light, fog, sun and camera
 * effects, and that the scripted reflection probes render on the right frames. The day-night tests
 * build a small scene, flip toggles between frames, run a frame and then read the global render
 * settings and the scene objects. Update order matters where two components write the fog, since
 * the later one wins the frame.
 */
#include <cmath>

#include "ambience/daynight.h"
#include "ambience/refprobe.h"
#include "ambience/rp_refresh.h"
#include "ambience/testscript.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/image_effects.h"
#include "engine/render/scene/reflection_probe.h"
#include "tests/ambience/ambience_fixture.h"

namespace {

using engine::Settings;

// The tolerance of 1e-3 lets the expected values be written rounded, such as 0.866 for the cosine
// of 30 degrees.
void expectDirection(const engine::Vector3& got, const engine::Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// The driving scene's pieces: sun, toggles, a lake-side object list and the camera's effects.
class DaynightTest : public AmbienceTest {
protected:
    // Runs no frame, so a test can still change toggles or fields before the component starts.
    ambience::daynight* makeScene() {
        engine::GameObject* sunObject = engine::GameObject::create("Sun");
        sun = sunObject->addComponent<engine::Light>();
        engine::GameObject* camObject = engine::GameObject::create("Camera");
        camObject->addComponent<engine::Camera>();
        shafts = camObject->addComponent<engine::SunShafts>();
        grading = camObject->addComponent<engine::ColorGrading>();
        lamp = engine::GameObject::create("Lamp");
        // The lamp starts inactive so that day has to switch it on; a component that left it alone
        // would be noticed.
        lamp->setActive(false);
        engine::GameObject* ui = engine::GameObject::create("Toggles");
        night =
            engine::GameObject::create("Night", &ui->transform())->addComponent<engine::Toggle>();
        sunToggle = engine::GameObject::create("SunToggle", &ui->transform())
                        ->addComponent<engine::Toggle>();
        auto* d = engine::GameObject::create("DayNight")->addComponent<ambience::daynight>();
        d->mylight = sun;
        d->dayintensity = 1.2f;
        d->nightintensity = 0.1f;
        d->rp = {lamp};
        d->nt = night;
        d->soo = sunToggle;
        // The component gets the camera object, not the effects, and has to find the sun shafts
        // and the colour grading on it.
        d->cam = camObject;
        return d;
    }
    engine::Light* sun = nullptr;
    engine::SunShafts* shafts = nullptr;
    engine::ColorGrading* grading = nullptr;
    engine::GameObject* lamp = nullptr;
    engine::Toggle* night = nullptr;
    engine::Toggle* sunToggle = nullptr;
};

TEST_F(DaynightTest, NothingStoredShowsDayWithoutTheSun) {
    ambience::daynight* d = makeScene();
    night->setIsOn(true);  // the scene's toggle state gives way to the store
    frames(1);
    EXPECT_FALSE(night->isOn());
    // Compares the material itself, so a different sky that merely looked the same would not pass.
    EXPECT_EQ(engine::RenderSettings::skybox(), d->daysky);
    ASSERT_NE(d->daysky, nullptr);
    EXPECT_NE(d->daysky, d->nightsky);
    EXPECT_NEAR(engine::RenderSettings::ambientLight().r, 244.0f / 255.0f, 1e-6f);
    EXPECT_EQ(engine::RenderSettings::ambientLight().b, 1.0f);
    EXPECT_EQ(engine::RenderSettings::ambientLight().a, 0.0f);
    EXPECT_TRUE(engine::RenderSettings::fog());
    EXPECT_EQ(sun->intensity, 1.2f);
    // By day the light points 30 degrees below the horizon towards negative x: cos 30 = 0.866 and
    // sin 30 = 0.5.
    expectDirection(sun->transform().forward(), {-0.866f, -0.5f, 0.0f});
    EXPECT_TRUE(lamp->activeSelf()) << "inactive in the scene, on by day";
    EXPECT_FALSE(sun->gameObject().activeSelf());
    EXPECT_FALSE(shafts->enabled());
    EXPECT_EQ(grading->gamma, 0.65f);
    // The fallback of -1 tells a stored 0 from a missing key, so this also proves that the
    // defaults were written to the store.
    EXPECT_EQ(Settings::getInt("nt", -1), 0);
    EXPECT_EQ(Settings::getInt("soo", -1), 0);
}

TEST_F(DaynightTest, NightAndSunAreStoredInTheFrameTheyAreChosenAndRestoredNextRun) {
    ambience::daynight* d = makeScene();
    frames(1);
    // Both toggles change between frames, and the single frame after them must apply the choice
    // and store it.
    night->setIsOn(true);
    sunToggle->setIsOn(true);
    frames(1);
    EXPECT_EQ(Settings::getInt("nt"), 1);
    EXPECT_EQ(Settings::getInt("soo"), 1);
    EXPECT_EQ(engine::RenderSettings::skybox(), d->nightsky);
    EXPECT_EQ(engine::RenderSettings::ambientLight().r, 0.0f);
    EXPECT_FALSE(engine::RenderSettings::fog());
    EXPECT_EQ(sun->intensity, 0.1f);
    // At night the light points straight up, so it no longer falls on the ground from above.
    expectDirection(sun->transform().forward(), {0.0f, 1.0f, 0.0f});
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_TRUE(sun->gameObject().activeSelf());
    EXPECT_TRUE(shafts->enabled());
    EXPECT_EQ(grading->gamma, 0.55f);

    // The sun switched off at night keeps its night settings for when it comes back.
    sunToggle->setIsOn(false);
    frames(1);
    EXPECT_FALSE(sun->gameObject().activeSelf());
    EXPECT_EQ(sun->intensity, 0.1f);

    // The sun is switched on again because the first component is still running and writing the
    // same keys. Both must hold 1 when the second one reads them.
    sunToggle->setIsOn(true);
    frames(1);
    // A second component on the same store stands for the next run. It is given only its two
    // toggles; the light, camera and lamps stay unset.
    auto* next = engine::GameObject::create("Next")->addComponent<ambience::daynight>();
    auto* n2 = engine::GameObject::create("N2")->addComponent<engine::Toggle>();
    auto* s2 = engine::GameObject::create("S2")->addComponent<engine::Toggle>();
    next->nt = n2;
    next->soo = s2;
    frames(1);
    EXPECT_TRUE(n2->isOn());
    EXPECT_TRUE(s2->isOn());
}

TEST_F(DaynightTest, FogToggleUpdatingLaterDecidesTheFogByDayAndNight) {
    // In the driving scene the settings object comes after the day-night object, so its fog
    // toggle has the last word in every frame.
    makeScene();
    auto* fogToggle = engine::GameObject::create("Fog")->addComponent<engine::Toggle>();
    engine::GameObject::create("Settings")->addComponent<ambience::testscript>()->foga = fogToggle;
    for (bool atNight : {false, true}) {
        night->setIsOn(atNight);
        for (bool fogOn : {false, true}) {
            fogToggle->setIsOn(fogOn);
            // The day-night object sets fog on by day and off at night, so day without fog and
            // night with fog only hold if the toggle writes last. The second frame checks that the
            // result is stable and not just a reaction to the change.
            for (int frame = 0; frame < 2; ++frame) {
                frames(1);
                EXPECT_EQ(engine::RenderSettings::fog(), fogOn) << "night " << atNight;
            }
        }
    }
}

TEST_F(DaynightTest, SkiesLookLikeDayAndNight) {
    ambience::daynight* d = makeScene();
    frames(1);
    const engine::Color day = d->daysky->getColor("_SkyTint");
    const engine::Color dark = d->nightsky->getColor("_SkyTint");
    EXPECT_GT(day.b, day.r) << "a blue day sky";
    // The sum of the dark channels is compared with the average of the day channels, so the night
    // sky must be less than a third as bright. The next check is similar: 0.1 has to be below 1.2
    // / 5 = 0.24.
    EXPECT_LT(dark.r + dark.g + dark.b, (day.r + day.g + day.b) / 3.0f);
    EXPECT_LT(d->nightintensity, d->dayintensity / 5.0f);
    EXPECT_TRUE(d->daysky->shader() != nullptr);
}

TEST_F(AmbienceTest, RPRefreshRendersEveryFrameCountFrames) {
    struct Case {
        int frameCount;
        int expectedFirst;
        int expectedSecond;
    };
    // The starting frame does not count, so an interval of 1 renders first in frame 1 and 30 in
    // frame 30. Zero and negative intervals act like 1.
    const Case cases[] = {{1, 1, 2}, {30, 30, 60}, {0, 1, 2}, {-5, 1, 2}};
    for (const Case& c : cases) {
        engine::GameObject* go = engine::GameObject::create("Probe");
        auto* probe = go->addComponent<engine::ReflectionProbe>();
        probe->refreshMode = engine::ReflectionProbeRefreshMode::ViaScripting;
        probe->resolution = 4;
        auto* refresh = go->addComponent<ambience::RPRefresh>();
        refresh->reflectionProbe = probe;
        refresh->frameCount = c.frameCount;
        std::vector<int> rendered;
        uint64_t last = 0;
        // Frame 0 is the one in which the component starts.
        for (int frame = 0; frame <= 90; ++frame) {
            frames(1);
            // The probe has no texture before its first render, which reads as 0 here. A changed
            // frame number means that the probe rendered during this frame.
            const uint64_t now = probe->texture() ? probe->texture()->lastRenderedFrame : 0;
            if (now != last) {
                rendered.push_back(frame);
                last = now;
            }
        }
        ASSERT_GE(rendered.size(), 2u) << c.frameCount;
        EXPECT_EQ(rendered[0], c.expectedFirst) << c.frameCount;
        EXPECT_EQ(rendered[1], c.expectedSecond) << c.frameCount;
        if (c.frameCount == 30) {
            // The loop ends at frame 90, so an interval of 30 must give exactly three renders,
            // with none in between.
            EXPECT_EQ(rendered, (std::vector<int>{30, 60, 90}));
        }
        engine::destroyImmediate(go);
    }
}

TEST_F(AmbienceTest, RefprobeRendersEveryFrame) {
    engine::GameObject* go = engine::GameObject::create("Probe");
    auto* probe = go->addComponent<engine::ReflectionProbe>();
    probe->refreshMode = engine::ReflectionProbeRefreshMode::ViaScripting;
    probe->resolution = 4;
    go->addComponent<ambience::refprobe>()->ef = probe;
    // The largest value cannot match a real frame number, so the first comparison passes only
    // because of the render itself.
    uint64_t last = ~uint64_t{0};
    for (int i = 0; i < 5; ++i) {
        frames(1);
        ASSERT_NE(probe->texture(), nullptr);
        EXPECT_NE(probe->texture()->lastRenderedFrame, last);
        last = probe->texture()->lastRenderedFrame;
    }
}

TEST_F(AmbienceTest, TestscriptSwitchesShadowsAndFog) {
    auto* light = engine::GameObject::create("Sun")->addComponent<engine::Light>();
    auto* shadow = engine::GameObject::create("Shadow")->addComponent<engine::Toggle>();
    auto* fog = engine::GameObject::create("Fog")->addComponent<engine::Toggle>();
    auto* t = engine::GameObject::create("T")->addComponent<ambience::testscript>();
    t->mylight = light;
    t->shadow = shadow;
    t->foga = fog;
    // On comes first and then off, so both switches are seen to change in the frame after the
    // toggle. There is no day-night object here, so nothing else writes the fog.
    for (bool on : {true, false}) {
        shadow->setIsOn(on);
        fog->setIsOn(on);
        frames(1);
        EXPECT_EQ(light->shadows, on ? engine::LightShadows::Soft : engine::LightShadows::None);
        EXPECT_EQ(engine::RenderSettings::fog(), on);
    }
}

}  // namespace

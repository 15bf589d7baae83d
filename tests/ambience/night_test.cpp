/*
 * Builds a small night scene and switches it between day and night, checking that the reflection
 * probe, the headlamps and the moon follow. The toggle drives the switch during a run, while the
 * stored "nt" value decides how a run starts, so it must be set before makeScene. Changes show up
 * after the next frame, which is why checks come after frames have run.
 */
#include <vector>

#include "ambience/daynight.h"
#include "ambience/night_lights.h"
#include "ambience/rp_refresh.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/reflection_probe.h"
#include "tests/ambience/ambience_fixture.h"
#include "vehicle/headlights.h"

namespace {

// The driving scene's night in small: day/night with the lake probe in its night-off list, the
// night lights with a moon, and one vehicle's headlamps.
class NightTest : public AmbienceTest {
protected:
    void makeScene() {
        // A new scene brings a new probe, so the last render seen on the old one must not be
        // compared with it.
        lastRender_ = 0;
        engine::GameObject* ui = root("Toggles");
        night =
            engine::GameObject::create("Night", &ui->transform())->addComponent<engine::Toggle>();
        engine::GameObject* lake = root("LakeProbe");
        probe = lake->addComponent<engine::ReflectionProbe>();
        // The probe renders on request in this mode, so the renders counted here are those
        // RPRefresh asks for.
        probe->refreshMode = engine::ReflectionProbeRefreshMode::ViaScripting;
        probe->resolution = 4;
        auto* refresh = lake->addComponent<ambience::RPRefresh>();
        refresh->reflectionProbe = probe;
        refresh->frameCount = 30;
        engine::GameObject* dn = root("DayNight");
        auto* d = dn->addComponent<ambience::daynight>();
        d->nt = night;
        d->rp = {lake};
        auto* lights = dn->addComponent<ambience::NightLights>();
        lights->dayNight = d;
        moon = root("Moon")->addComponent<engine::Light>();
        moon->setEnabled(false);
        lights->moonlight = moon;

        engine::GameObject* car = root("Car");
        lamps = car->addComponent<vehicle::Headlights>();
        for (const char* side : {"BeamL", "BeamR"}) {
            auto* beam =
                engine::GameObject::create(side, &car->transform())->addComponent<engine::Light>();
            beam->type = engine::LightType::Spot;
            lamps->beams.emplace_back(beam);
        }
        // The beams joined the list after the component was added, so awake is called by hand to
        // run with both of them present.
        lamps->awake();
    }

    engine::GameObject* root(const char* name) {
        roots.push_back(engine::GameObject::create(name));
        return roots.back();
    }

    // Frames (counted from 0) in which the probe was rendered during the next `n` frames.
    std::vector<int> probeRendersOver(int n) {
        std::vector<int> rendered;
        for (int frame = 0; frame < n; ++frame) {
            frames(1);
            // The probe may have no texture yet, which counts as frame 0, meaning no render.
            // lastRender_ outlives the call, so a render already reported is not reported again by
            // the next one.
            const uint64_t now = probe->texture() ? probe->texture()->lastRenderedFrame : 0;
            if (now != lastRender_) {
                rendered.push_back(frame);
                lastRender_ = now;
            }
        }
        return rendered;
    }

    // This and beamsOff are not opposites: with one beam lit both return false, so either check
    // also catches lamps that disagree.
    bool beamsOn() const { return lamps->beams[0]->enabled() && lamps->beams[1]->enabled(); }
    bool beamsOff() const { return !lamps->beams[0]->enabled() && !lamps->beams[1]->enabled(); }

    engine::Toggle* night = nullptr;
    engine::ReflectionProbe* probe = nullptr;
    engine::Light* moon = nullptr;
    vehicle::Headlights* lamps = nullptr;
    std::vector<engine::GameObject*> roots;

private:
    uint64_t lastRender_ = 0;
};

TEST_F(NightTest, LakeProbeKeepsRefreshingAfterNightAndDaySwitch) {
    struct Case {
        bool startAtNight;
        std::vector<int> firstSecond;  // renders in the first second of the run
    };
    // By day the first 60 frames are numbered 0 to 59, so an interval of 30 gives one render, at
    // 30; the next would fall on 60, just outside.
    const Case cases[] = {{false, {30}}, {true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startAtNight ? "the run starts at night" : "the run starts by day");
        // Written for both cases, so that the second does not start from what the first left in
        // the settings.
        engine::Settings::setInt("nt", c.startAtNight ? 1 : 0);
        makeScene();
        EXPECT_EQ(probeRendersOver(60), c.firstSecond);

        night->setIsOn(true);
        // 90 frames are three full intervals, enough for a probe that kept counting to give itself
        // away.
        EXPECT_TRUE(probeRendersOver(90).empty()) << "the probe is off at night";

        // By day again the count starts over from the frame the probe came back.
        night->setIsOn(false);
        EXPECT_EQ(probeRendersOver(95), (std::vector<int>{30, 60, 90}));

        // And again after a second round of night.
        night->setIsOn(true);
        // Ten frames of night are less than one interval. Were the count merely paused or left
        // running, the renders after this would not fall on 30 and 60.
        probeRendersOver(10);
        night->setIsOn(false);
        EXPECT_EQ(probeRendersOver(65), (std::vector<int>{30, 60}));
        for (engine::GameObject* root : roots) {
            engine::destroyImmediate(root);
        }
        // The pointers are dead after the loop, and makeScene appends to this list.
        roots.clear();
    }
}

TEST_F(NightTest, HeadlightsAndMoonlightShineExactlyAtNight) {
    makeScene();
    frames(1);
    EXPECT_TRUE(beamsOff());
    EXPECT_FALSE(moon->enabled());

    night->setIsOn(true);
    frames(1);
    EXPECT_TRUE(beamsOn());
    EXPECT_TRUE(moon->enabled());

    // A vehicle kept hidden follows too, so it is ready when it is shown.
    lamps->gameObject().setActive(false);
    night->setIsOn(false);
    frames(1);
    EXPECT_TRUE(beamsOff());
    EXPECT_FALSE(moon->enabled());
    night->setIsOn(true);
    frames(1);
    EXPECT_TRUE(beamsOn());
}

TEST_F(NightTest, ARunStartingAtNightHasItsLightsOnInTheFirstFrame) {
    engine::Settings::setInt("nt", 1);
    makeScene();
    frames(1);
    EXPECT_TRUE(beamsOn());
    EXPECT_TRUE(moon->enabled());
}

}  // namespace

/*
 * Loads the settings panel prefab on a canvas and checks that it displays the state held by the
 * store, screen, quality level and mixer without changing it. Tests set that state first, then
 * activate the panel and read its captions, toggles and slider by their path under Card. The order
 * matters: values set before activation must show up on opening, including on a second opening.
 * The volume test also goes the other way, moving the slider and reading the mixer.
 */
#include <string>
#include <vector>

#include "ambience/ambience_types.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/game_types.h"
#include "tests/settings/panel_scene.h"
#include "tests/settings/settings_fixture.h"

namespace {

using engine::Screen;
using engine::Settings;

// The shipped settings panel on a 1920 x 1080 display listing two modes.
class SettingsPanelTest : public SettingsTest {
protected:
    // The base fixture has already pointed Settings at its in-memory store, so these writes land
    // there. They stand for a game that has run before on a 1920 x 1080 display.
    SettingsPanelTest() {
        game::registerGameTypes();
        ambience::registerAmbienceTypes();
        Screen::setResolutions({{1280, 720, 60}, {1920, 1080, 60}}, {1920, 1080, 60});
        Settings::setInt("FirstRun", 1);
        Settings::setInt("OriginalX", 1920);
        Settings::setInt("OriginalY", 1080);
    }
    // Runs one frame between loading and activating, so values set before the call are what the
    // panel finds. It returns void because ASSERT_NE needs that.
    void open() {
        panel = loadPrefabOnCanvas("settings/SettingsPanel");
        ASSERT_NE(panel, nullptr);
        frames(1);
        panel->setActive(true);
    }
    // The name may itself be a path: caption("Quality") looks up Card/Quality/Caption.
    engine::GameObject* part(const std::string& name) const {
        engine::Transform* t = panel->transform().find("Card/" + name);
        EXPECT_NE(t, nullptr) << name;
        return &t->gameObject();
    }
    std::string caption(const std::string& dropdown) const {
        return part(dropdown + "/Caption")->getComponent<engine::Text>()->text;
    }
    bool on(const std::string& toggle) const {
        return part(toggle)->getComponent<engine::Toggle>()->isOn();
    }
    engine::GameObject* panel = nullptr;
};

// Starts from 1 dB, above the curve's top of 0 dB, so a failed read cannot pass for a volume these
// tests expect.
float mixerVolume() {
    float db = 1.0f;
    EXPECT_TRUE(engine::AudioMixer::main().getFloat("volume", db));
    return db;
}

TEST_F(SettingsPanelTest, OpensShowingTheCurrentChoicesWithoutApplyingOrStoringThem) {
    struct Case {
        const char* name;
        // Each list that is not empty must include ResQuality, because the check at the end of the
        // loop expects that key exactly when something was stored.
        std::vector<std::pair<const char*, int>> stored;
        int quality;
        // Before the panel opens; the panel's render-scale component then applies its choice.
        int width, height;
        bool fullScreen;
        const char* renderScale;
        // The caption names the chosen mode, not the scaled size: the first case shows 1920 x 1080
        // while the screen is 1344 wide.
        const char* resolution;
        // Width once the panel is open. Reduced full screen gives 0.7 x 1920 = 1344 and Full keeps
        // 1920, while the windowed 1280 stays unscaled although its caption says Reduced.
        int screenWidth;
        std::vector<const char*> togglesOn;
    };
    const Case cases[] = {
        {"nothing stored",
         {},
         0,
         1920,
         1080,
         true,
         "Reduced (70 %)",
         "1920 x 1080",
         1344,
         {"FullScreen", "Shadows", "Fog", "Ghost"}},
        {"full scale, night, sun, no fog, shadows or ghost",
         {{"ResQuality", 1},
          {"nt", 1},
          {"soo", 1},
          {"Fog", 0},
          {"Shadows", 0},
          {"ShowFps", 1},
          {"Ghost", 0}},
         3,
         1920,
         1080,
         true,
         "Full",
         "1920 x 1080",
         1920,
         {"FullScreen", "Night", "Sun", "ShowFps"}},
        {"a listed windowed size",
         {{"ResQuality", 2}},
         5,
         1280,
         720,
         false,
         "Reduced (70 %)",
         "1280 x 720",
         1280,
         {"Shadows", "Fog", "Ghost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty store, so keys from the one before cannot leak in. The
        // assignment destroys the old store, so Settings must be pointed at the new one before
        // anything is read or written.
        store = engine::SettingsStore::inMemory();
        Settings::use(store.get());
        Settings::setInt("FirstRun", 1);
        Settings::setInt("OriginalX", 1920);
        Settings::setInt("OriginalY", 1080);
        for (const auto& [key, value] : c.stored) {
            Settings::setInt(key, value);
        }
        engine::QualitySettings::setQualityLevel(c.quality);
        Screen::setResolution(c.width, c.height, c.fullScreen);
        open();
        frames(1);
        EXPECT_EQ(caption("RenderScale"), c.renderScale);
        EXPECT_EQ(caption("Resolution"), c.resolution);
        EXPECT_EQ(caption("Quality"), engine::QualitySettings::names()[c.quality]);
        for (const char* toggle :
             {"FullScreen", "Night", "Sun", "Shadows", "Fog", "ShowFps", "Ghost"}) {
            // Compares as std::string because == on two const char* would compare addresses.
            // Toggles missing from the list are expected to be off.
            const bool want = std::find_if(c.togglesOn.begin(), c.togglesOn.end(), [&](auto t) {
                                  return std::string(t) == toggle;
                              }) != c.togglesOn.end();
            EXPECT_EQ(on(toggle), want) << toggle;
        }
        // Showing applied nothing: no key written that was not there, the size and level kept.
        EXPECT_EQ(Settings::hasKey("ResQuality"), !c.stored.empty());
        EXPECT_EQ(Screen::width(), c.screenWidth);
        EXPECT_EQ(Screen::fullScreen(), c.fullScreen);
        EXPECT_EQ(engine::QualitySettings::qualityLevel(), c.quality);
    }
}

TEST_F(SettingsPanelTest, ReopeningShowsWhatChangedWhileItWasClosed) {
    open();
    // Lets the panel run once with the old values, so the later activation is a true reopening and
    // stale captions would be caught.
    frames(1);
    panel->setActive(false);
    frames(1);
    engine::QualitySettings::setQualityLevel(4);
    Screen::setResolution(1280, 720, false);
    Settings::setInt("nt", 1);
    Settings::setInt("ResQuality", 1);
    panel->setActive(true);
    // Shown in the frame the panel opens, before any of its updates.
    EXPECT_EQ(caption("Quality"), engine::QualitySettings::names()[4]);
    EXPECT_EQ(caption("Resolution"), "1280 x 720");
    EXPECT_EQ(caption("RenderScale"), "Full");
    EXPECT_FALSE(on("FullScreen"));
    EXPECT_TRUE(on("Night"));
    EXPECT_EQ(Screen::width(), 1280);
}

// The shipped panel's slider sets the mixer through the curve and shows the mixer's volume
// each time the panel opens, whoever set it.
TEST_F(SettingsPanelTest, VolumeSliderSetsTheMixerAndShowsItsVolumeWhenOpened) {
    // Does not use open(), because the mixer has to be set between loading the panel and
    // activating it.
    panel = loadPrefabOnCanvas("settings/SettingsPanel");
    ASSERT_NE(panel, nullptr);
    auto* slider =
        panel->transform().find("Card/Volume")->gameObject().getComponent<engine::Slider>();
    ASSERT_NE(slider, nullptr);
    engine::AudioMixer::main().setFloat("volume", -40.0f);
    panel->setActive(true);
    // Every halving of the position costs 10 dB, so -40 dB is four halvings: 1/16 = 0.0625.
    EXPECT_FLOAT_EQ(slider->value(), 0.0625f);
    EXPECT_EQ(mixerVolume(), -40.0f) << "showing the volume does not set it";
    frames(1);

    slider->setValue(0.5f);
    EXPECT_NEAR(mixerVolume(), -10.0f, 1e-4f);
    slider->setValue(0.0f);
    EXPECT_EQ(mixerVolume(), -80.0f);
    // The gain must be exactly zero; -80 dB converted as an ordinary level would still leave
    // 0.0001.
    EXPECT_EQ(engine::AudioMixer::main().masterGain(), 0.0f) << "the bottom is silence";

    panel->setActive(false);
    engine::AudioMixer::main().setFloat("volume", -20.0f);
    panel->setActive(true);
    // -20 dB is two halvings, 0.25. The slider was left at 0, so this value can only come from the
    // mixer.
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_EQ(mixerVolume(), -20.0f);
}

}  // namespace

/*
 * Runs the settings components against the headless screen and checks what reaches the screen, the
 * stored settings, the mixer and the cameras. ResolutionTest cases create the resolution
 * component, which records the native size and applies the stored quality; SettingsTest cases add
 * other components to fresh objects and run a frame before looking at the result. The screen size,
 * the settings store and the chosen entry of resdrop are shared state, so several tests set them
 * to known values first.
 */
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/scene/camera.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/text.h"
#include "settings/camera_crop.h"
#include "settings/camera_resolution.h"
#include "settings/options_menu.h"
#include "settings/resdrop.h"
#include "settings/resolution.h"
#include "settings/resolution_button.h"
#include "tests/settings/resolution_fixture.h"

namespace {

using engine::RenderSystem;
using engine::Screen;
using engine::Settings;
using settings_test::displaySize;
using settings_test::renderSize;
using settings_test::ResolutionTest;
using settings_test::screenSize;
using settings_test::Size;

TEST_F(ResolutionTest, FirstRunRecordsNativeSizeAndSetsSeventyPercentOverTheNativeDisplay) {
    struct Case {
        Size native;
        Size reduced;
    };
    // Both sides are scaled by 0.7, so the shape is kept: 1920 * 0.7 = 1344 and 1080 * 0.7 = 756,
    // and for the upright display 720 * 0.7 = 504 and 1280 * 0.7 = 896.
    const Case cases[] = {{{1920, 1080}, {1344, 756}}, {{720, 1280}, {504, 896}}};
    for (const Case& c : cases) {
        Screen::reset();
        Screen::setSize(c.native.width, c.native.height);
        // Each case needs an empty store, or the native size recorded by the case before would
        // still be there. Settings is handed a plain pointer, so the fixture's store member has to
        // keep the object alive.
        store = engine::SettingsStore::inMemory();
        Settings::use(store.get());
        makeResolution();
        EXPECT_EQ(Settings::getInt("FirstRun"), 1);
        EXPECT_EQ(Settings::getInt("OriginalX"), c.native.width);
        EXPECT_EQ(Settings::getInt("OriginalY"), c.native.height);
        // The reduced size is a default here, not a choice, so no quality is stored for the
        // player.
        EXPECT_FALSE(Settings::hasKey("ResQuality"));
        // The game's screen is the reduced size, and the 3D view is drawn at it...
        EXPECT_EQ(screenSize(), c.reduced);
        EXPECT_EQ(renderSize(), c.reduced);
        EXPECT_TRUE(Screen::fullScreen());
        // ...while the display, and with it the user interface, stays at the native size.
        EXPECT_EQ(displaySize(), c.native);
    }
}

TEST_F(ResolutionTest, NativeSizeIsRecordedOnceAndReusedByLaterCreations) {
    makeResolution();
    // The player later picks a smaller window; the next scene's component keeps the first size.
    Screen::setResolution(1280, 720, false);
    EXPECT_EQ(displaySize(), (Size{1280, 720}));
    makeResolution();
    EXPECT_EQ(Settings::getInt("OriginalX"), 1920);
    // This is 70 % of the recorded 1920x1080; taking the current 1280x720 as the base would have
    // given 896x504.
    EXPECT_EQ(screenSize(), (Size{1344, 756}));
}

TEST_F(ResolutionTest, DropdownChoiceIsStoredAndHoldsForLaterCreations) {
    settings::resolution* r = makeResolution();
    // Entry 1 means the full native size and entry 0 the 70 % size. The value has to be set before
    // SetResolution, which stores it and applies it.
    dropdown->setValue(1);
    r->SetResolution();
    EXPECT_EQ(Settings::getInt("ResQuality"), 1);
    EXPECT_EQ(screenSize(), (Size{1920, 1080}));
    EXPECT_EQ(displaySize(), (Size{1920, 1080}));
    // Moves the screen away from the full size, so that the check below can pass only if the new
    // component applies the stored choice.
    Screen::setResolution(800, 450, true);
    makeResolution();
    EXPECT_EQ(screenSize(), (Size{1920, 1080})) << "a later scene applies the stored full size";

    // Goes back to the first component through its own dropdown, now that a second component has
    // been created.
    r->resolutionQuality->setValue(0);
    r->SetResolution();
    EXPECT_EQ(Settings::getInt("ResQuality"), 0);
    EXPECT_EQ(screenSize(), (Size{1344, 756}));
    EXPECT_EQ(displaySize(), (Size{1920, 1080}));
}

TEST_F(ResolutionTest, UnknownStoredQualityLeavesTheScreenAlone) {
    // Only 0 and 1 are used as qualities elsewhere in these tests. With 2 stored, creating the
    // component changes neither the size nor the windowed state set on the next line.
    Settings::setInt("ResQuality", 2);
    Screen::setResolution(1600, 900, false);
    makeResolution();
    EXPECT_EQ(screenSize(), (Size{1600, 900}));
    EXPECT_EQ(displaySize(), (Size{1600, 900}));
    EXPECT_FALSE(Screen::fullScreen());
}

TEST_F(SettingsTest, OptionsMenuListsTheDisplayModesAndSelectsTheCurrentOne) {
    struct Case {
        std::vector<engine::Resolution> modes;
        engine::Resolution current;
        std::vector<std::string> entries;
        int selected;
    };
    // The last case has a current mode of 1366x768 that is not in the list, so the selection stays
    // at entry 0.
    const Case cases[] = {
        {{{1920, 1080, 60}}, {1920, 1080, 60}, {"1920 x 1080"}, 0},
        // The same size at two refresh rates: the last match wins.
        {{{1280, 720, 60}, {1920, 1080, 50}, {1920, 1080, 60}},
         {1920, 1080, 60},
         {"1280 x 720", "1920 x 1080", "1920 x 1080"},
         2},
        {{{800, 600, 60}, {1024, 768, 60}}, {1366, 768, 60}, {"800 x 600", "1024 x 768"}, 0},
    };
    for (const Case& c : cases) {
        Screen::setResolutions(c.modes, c.current);
        engine::GameObject* go = engine::GameObject::create("Options");
        auto* dropdown = go->addComponent<engine::Dropdown>();
        // The leftover entry must be gone afterwards, which shows that the list is replaced and
        // not added to.
        dropdown->options = {"stale"};
        auto* menu = go->addComponent<settings::OptionsMenu>();
        // The dropdown is assigned before the first frame, since that frame is what fills it.
        menu->ResolutionDropdown = dropdown;
        frames(1);
        EXPECT_EQ(dropdown->options, c.entries);
        EXPECT_EQ(dropdown->value(), c.selected);
        engine::destroyImmediate(go);
    }
}

TEST_F(SettingsTest, OptionsMenuOperationsReachScreenQualityAndMixer) {
    Screen::setResolutions({{1280, 720, 60}, {1600, 900, 60}}, {1280, 720, 60});
    Screen::setResolution(1280, 720, true);
    engine::GameObject* go = engine::GameObject::create("Options");
    auto* menu = go->addComponent<settings::OptionsMenu>();
    frames(1);
    menu->SetResolution(1);
    EXPECT_EQ(screenSize(), (Size{1600, 900}));
    EXPECT_TRUE(Screen::fullScreen()) << "the full-screen flag is kept";
    // The list has two modes, so index 2 is the first one past the end.
    menu->SetResolution(2);
    EXPECT_EQ(screenSize(), (Size{1600, 900})) << "an index past the list is ignored";
    menu->SetFullscreen(false);
    EXPECT_FALSE(Screen::fullScreen());
    menu->SetQuality(0);
    EXPECT_EQ(engine::QualitySettings::qualityLevel(), 0);
    menu->SetVolume(-12.5f);
    float volume = 0.0f;
    ASSERT_TRUE(engine::AudioMixer::main().getFloat("volume", volume));
    EXPECT_EQ(volume, -12.5f);
}

TEST_F(SettingsTest, ResdropAppliesTableEntriesAndIgnoresOthers) {
    // The chosen entry is static and outlives each component, so it is set to the default before
    // the test and put back at the end, whatever other tests chose.
    settings::resdrop::res = settings::resdrop::kDefaultEntry;
    engine::GameObject* go = engine::GameObject::create("Resdrop");
    auto* list = go->addComponent<engine::Dropdown>();
    for (const auto& s : settings::resdrop::kTable) {
        list->options.push_back(std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    auto* panel = go->addComponent<settings::resdrop>();
    panel->resolutionDropdown = list;
    frames(1);
    // The first frame selects the default entry in the list, which is number 11 in the table.
    EXPECT_EQ(list->value(), 11);

    // Starts in a window, so the later check can show that picking an entry keeps the full-screen
    // flag as it was.
    Screen::setResolution(1920, 1080, false);
    panel->SetResolution(0);
    EXPECT_EQ(screenSize(), (Size{640, 480}));
    EXPECT_EQ(settings::resdrop::res, 0);
    EXPECT_EQ(list->value(), 0);
    // 3840 x 2160 is past the null device's 2048 (a GLES 3.0 minimum): the same shape, smaller.
    panel->SetResolution(16);
    // The width is cut from 3840 to 2048 and the height by the same factor: 2160 * 2048 / 3840 =
    // 1152.
    EXPECT_EQ(screenSize(), (Size{2048, 1152}));
    EXPECT_FALSE(Screen::fullScreen());
    // The table's last entry is 16, so these are the nearest indices outside it on either side.
    // Neither the screen, the stored entry nor the list may move.
    for (int bad : {17, -1}) {
        panel->SetResolution(bad);
        EXPECT_EQ(screenSize(), (Size{2048, 1152}));
        EXPECT_EQ(settings::resdrop::res, 16);
        EXPECT_EQ(list->value(), 16);
    }
    settings::resdrop::res = settings::resdrop::kDefaultEntry;
}

TEST_F(SettingsTest, ResolutionButtonLabelFollowsTheScreen) {
    engine::GameObject* label = engine::GameObject::create("ResolutioText");
    engine::GameObject* now = engine::GameObject::create("NowResolutionText", &label->transform());
    auto* text = now->addComponent<engine::Text>();
    auto* buttons =
        engine::GameObject::create("Buttons")->addComponent<settings::ResolutionButton>();
    // The component is given no reference to the text, so it has to find the label objects in the
    // scene; they are created before this frame runs.
    frames(1);
    EXPECT_EQ(text->text, "1920\u00d71080");
    buttons->Resolution_L();
    // The label is refreshed by the next frame, not by the button call itself.
    frames(1);
    EXPECT_EQ(text->text, "704\u00d7480");
}

TEST_F(SettingsTest, ViewportsFitThePictureShape) {
    struct Case {
        int width, height;
        engine::Rect fit32;    // CameraResolution
        engine::Rect crop169;  // CameraCrop with its default shape
    };
    const float w169 = 0.84375f;  // (16/9) / 1.5 inverted
    // Each viewport is centred and shrunk on one side only. A screen wider than the picture gets
    // bars left and right, with width = picture shape / screen shape: at 2000x1000 a 3:2 picture
    // takes 1.5 / 2 = 0.75, leaving 0.125 on each side. A narrower screen gets bars above and
    // below, with the ratio turned over: at 1024x768 a 16:9 picture takes (4/3) / (16/9) = 0.75 of
    // the height.
    const Case cases[] = {
        {1920, 1080, {(1 - w169) / 2, 0, w169, 1}, {0, 0, 1, 1}},
        {1024, 768, {0, (1 - 8.0f / 9) / 2, 1, 8.0f / 9}, {0, 0.125f, 1, 0.75f}},
        {1500, 1000, {0, 0, 1, 1}, {0, (1 - 0.84375f) / 2, 1, 0.84375f}},
        {2000, 1000, {0.125f, 0, 0.75f, 1}, {1.0f / 18, 0, 8.0f / 9, 1}},
        {720, 1280, {0, (1 - 0.375f) / 2, 1, 0.375f}, {0, (1 - 0.31640625f) / 2, 1, 0.31640625f}},
    };
    for (const Case& c : cases) {
        // The size has to be set before the frame below, in which both components work out their
        // viewports.
        Screen::setSize(c.width, c.height);
        engine::GameObject* go = engine::GameObject::create("Cam");
        auto* camera = go->addComponent<engine::Camera>();
        go->addComponent<settings::CameraResolution>();
        engine::GameObject* go2 = engine::GameObject::create("Cam2");
        auto* camera2 = go2->addComponent<engine::Camera>();
        go2->addComponent<settings::CameraCrop>();
        frames(1);
        const auto expectRect = [&](const engine::Rect& got, const engine::Rect& want,
                                    const char* who) {
            EXPECT_NEAR(got.x, want.x, 1e-5f) << who << " " << c.width << "x" << c.height;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << who << " " << c.width << "x" << c.height;
            EXPECT_NEAR(got.width, want.width, 1e-5f) << who << " " << c.width << "x" << c.height;
            EXPECT_NEAR(got.height, want.height, 1e-5f) << who << " " << c.width << "x" << c.height;
        };
        expectRect(camera->rect, c.fit32, "CameraResolution");
        expectRect(camera2->rect, c.crop169, "CameraCrop");
        engine::destroyImmediate(go);
        engine::destroyImmediate(go2);
    }
}

TEST_F(SettingsTest, CameraCropRecomputesAfterAResize) {
    engine::GameObject* go = engine::GameObject::create("Cam");
    auto* camera = go->addComponent<engine::Camera>();
    auto* crop = go->addComponent<settings::CameraCrop>();
    crop->targetAspect = {4, 3};
    frames(1);
    // A 4:3 picture on the 1920x1080 screen takes (4/3) / (16/9) = 0.75 of the width.
    EXPECT_NEAR(camera->rect.width, 0.75f, 1e-6f);
    Screen::setSize(1024, 768);
    // Called directly, with no frame in between, so the new viewport comes from this call alone.
    // The screen is now 4:3 itself and the picture fills it.
    crop->UpdateCrop();
    EXPECT_EQ(camera->rect, (engine::Rect{0, 0, 1, 1}));
}

}  // namespace

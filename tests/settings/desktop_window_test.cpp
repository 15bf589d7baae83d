/*
 * Checks how size and full-screen choices act when the game runs in a desktop window smaller than
 * its display. The fixture sets up the display modes, the window and a callback that records each
 * switch the window is asked to make. Tests then go through the settings components or Screen
 * itself and compare three things: the size of the 3D view, the size of the display image and the
 * recorded switches.
 */
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/dropdown.h"
#include "settings/options_menu.h"
#include "settings/resdrop.h"
#include "settings/resolution.h"
#include "settings/resolution_button.h"
#include "tests/settings/resolution_fixture.h"

// The display settings in a desktop window of 1024x576 on a 1920x1080 display: sizes set the 3D
// view's share of the display's pixels in the window's shape, and only the full-screen choices
// reach the window.
namespace {

using engine::RenderSystem;
using engine::Screen;
using engine::Settings;
using settings_test::displaySize;
using settings_test::renderSize;
using settings_test::Size;

class DesktopWindowTest : public settings_test::ResolutionTest {
protected:
    DesktopWindowTest() {
        Screen::setResolutions({{1280, 720, 60}, {1920, 1080, 60}}, {1920, 1080, 60});
        // The callback keeps a pointer to this fixture, so it must not be called once the fixture
        // is gone. It only records the request and resizes nothing; a test that needs the new size
        // sets it itself.
        Screen::setDesktopWindow(true, false, [this](bool full) { switches.push_back(full); });
        Screen::setSize(1024, 576);
    }
    std::vector<bool> switches;
};

TEST_F(DesktopWindowTest, FirstRunRecordsTheDisplayAndLeavesTheWindowAlone) {
    EXPECT_EQ(renderSize(), (Size{1024, 576})) << "the 3D view follows the window at first";
    makeResolution();
    // The recorded native size is the display's, not the window's 1024x576.
    EXPECT_EQ(Settings::getInt("OriginalX"), 1920);
    EXPECT_EQ(Settings::getInt("OriginalY"), 1080);
    EXPECT_EQ(renderSize(), (Size{717, 403})) << "70 % of the window";
    EXPECT_EQ(displaySize(), (Size{1024, 576}));
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_TRUE(switches.empty());
}

TEST_F(DesktopWindowTest, SizeChoicesScaleTheViewInTheWindowsShapeAtEveryResize) {
    engine::GameObject* panel = engine::GameObject::create("Panel");
    auto* table = panel->addComponent<settings::resdrop>();
    auto* buttons = panel->addComponent<settings::ResolutionButton>();
    struct Case {
        const char* choice;
        std::function<void()> choose;
        Size view;            // in the 1024x576 window
        Size viewInPortrait;  // after the window is resized to 600x800
    };
    // The scale is the square root of the chosen size's share of the display's pixels. 1280x720 is
    // 4/9 of 1920x1080, so each side is scaled by 2/3: 1024x576 gives 683x384 and 600x800 gives
    // 400x533. Resolution_L asks for 704x480, about 0.163 of the pixels, so the factor is about
    // 0.404. A choice larger than the display stops at the full window size.
    const Case cases[] = {
        {"resdrop 1280x720", [&] { table->SetResolution(3); }, {683, 384}, {400, 533}},
        {"Resolution_L", [&] { buttons->Resolution_L(); }, {413, 233}, {242, 323}},
        {"resolution full",
         [&] { Screen::setResolution(1920, 1080, true); },
         {1024, 576},
         {600, 800}},
        {"larger than the display",
         [&] { Screen::setResolution(3840, 2160, true); },
         {1024, 576},
         {600, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // The case before left the window at 600x800.
        Screen::setSize(1024, 576);
        c.choose();
        EXPECT_EQ(renderSize(), c.view);
        EXPECT_EQ(displaySize(), (Size{1024, 576}));
        Screen::setSize(600, 800);
        EXPECT_EQ(renderSize(), c.viewInPortrait) << "the view takes the window's new shape";
        EXPECT_EQ(displaySize(), (Size{600, 800}));
        EXPECT_FALSE(Screen::fullScreen());
    }
    EXPECT_TRUE(switches.empty());
}

TEST_F(DesktopWindowTest, OnlyTheFullScreenChoicesSwitchTheWindow) {
    makeResolution();
    engine::GameObject* panel = engine::GameObject::create("Panel");
    auto* options = panel->addComponent<settings::OptionsMenu>();
    auto* table = panel->addComponent<settings::resdrop>();
    options->SetFullscreen(true);
    EXPECT_TRUE(Screen::fullScreen());
    // Plays the part of the window growing to fill the display; 70 % of 1920x1080 is then
    // 1344x756.
    Screen::setSize(1920, 1080);
    EXPECT_EQ(renderSize(), (Size{1344, 756})) << "full screen keeps the render scale";
    table->SetFullScreen(false);
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));
}

TEST_F(DesktopWindowTest, WithoutTheWindowTheHeadlessRulesComeBack) {
    Screen::setDesktopWindow(false);
    Screen::setResolution(1280, 720, false);
    EXPECT_EQ(displaySize(), (Size{1280, 720})) << "the headless image takes a windowed size";
    Screen::setResolution(640, 360, true);
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_EQ(displaySize(), (Size{1280, 720}));
    // Full screen was turned on above, but the callback given in the constructor is no longer
    // called.
    EXPECT_TRUE(switches.empty());
}

}  // namespace

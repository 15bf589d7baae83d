/*
 * Checks the SDL window layer: how key codes and controller buttons map to the engine's own, how
 * creating a window fails without a display, and how a window draws, takes a new resolution and
 * gets over a lost context. The window tests pick SDL's video driver through the environment
 * before creating anything. They skip where the offscreen driver cannot give an OpenGL ES window.
 */
#include "engine/backend/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/application.h"

namespace engine::test {
namespace {

TEST(SdlWindowTest, MapsSdlKeycodesToEngineKeys) {
    // SDL keycodes: letters and digits are their characters; others carry bit 30.
    constexpr int32_t kScancodeBit = 1 << 30;
    // Codes with no engine key give None instead of failing, and two different codes may lead to
    // the same key, as with Escape.
    struct Case {
        int32_t sdl;
        KeyCode key;
    } cases[] = {
        {'a', KeyCode::A},
        {'z', KeyCode::Z},
        {'0', KeyCode::Alpha0},
        {'9', KeyCode::Alpha9},
        {27, KeyCode::Escape},
        {kScancodeBit | 270, KeyCode::Escape},  // AC_BACK, the phone's back button
        {' ', KeyCode::Space},
        {'\r', KeyCode::Return},
        {kScancodeBit | 82, KeyCode::UpArrow},
        {kScancodeBit | 80, KeyCode::LeftArrow},
        {kScancodeBit | 225, KeyCode::LeftShift},
        {kScancodeBit | 58, KeyCode::None},  // F1
        {'A', KeyCode::None},                // keycodes are lower case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyFromSdlKeycode(c.sdl), c.key) << c.sdl;
    }
}

TEST(SdlWindowTest, MapsControllerButtonsToPadButtons) {
    // SDL's game-controller numbering: A B X Y BACK GUIDE START LSTICK RSTICK LSHOULDER
    // RSHOULDER DPAD_UP DPAD_DOWN DPAD_LEFT DPAD_RIGHT.
    struct Case {
        // The guide button and numbers outside SDL's range, such as -1 and 99, give no button at
        // all.
        int sdl;
        std::optional<GamepadButton> button;
    } cases[] = {
        {0, GamepadButton::A},       {1, GamepadButton::B},
        {4, GamepadButton::Back},    {5, std::nullopt},  // the guide button
        {6, GamepadButton::Start},   {9, GamepadButton::LeftShoulder},
        {11, GamepadButton::DPadUp}, {14, GamepadButton::DPadRight},
        {-1, std::nullopt},          {99, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gamepadButtonFromSdl(c.sdl), c.button) << c.sdl;
    }
}

TEST(SdlWindowTest, CreationWithoutADisplayFailsWithAMessage) {
    // The X11 driver with no display to reach, whatever this machine has.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The 1 overwrites a value that is already set. Both variables stay set for the rest of the
    // process, so the tests below choose their own driver.
    setenv("DISPLAY", ":no-such-display", 1);
    std::string error;
    auto window = SdlWindow::create({}, &error);
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(error.find("SDL video unavailable"), std::string::npos) << error;
}

TEST(SdlWindowTest, OffscreenWindowDrawsAndKeepsItsSizeAndShapeWhenTheGameSetsOne) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto window = SdlWindow::create({320, 200}, &error);
    if (!window) {
        GTEST_SKIP() << "no offscreen SDL window with OpenGL ES here: " << error;
    }
    EXPECT_EQ(window->width(), 320);
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_TRUE(Screen::desktopWindow());
    RenderDevice& device = window->device();
    device.clear(true, true, {0, 1, 0, 1});
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(device.readScreen(320, 200, rgba));
    // Bytes 0 and 1 are red and green of the first pixel, which the clear made pure green.
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[0], 0);
    device.present();
    window->pollEvents();
    EXPECT_FALSE(Application::quitRequested());

    // A size the game sets is the 3D view's share of the display's pixels, in the window's
    // shape; the window, the display and the UI keep their size.
    Screen::setResolution(400, 240, true);
    window->pollEvents();
    EXPECT_EQ(window->width(), 320);
    EXPECT_EQ(window->height(), 200);
    const Resolution native = Screen::currentResolution();
    // Both sides shrink by the square root of the ratio of areas, which keeps the window's shape,
    // and the cap of 1 stops the view from growing past the window. On a 1280x720 display, 96000 /
    // 921600 has the root 0.3227, so 320x200 becomes 103x65. On a display as small as the window
    // the ratio is 1.5 and the size stays 320x200.
    const double scale = std::min(
        1.0, std::sqrt(400.0 * 240.0 / (static_cast<double>(native.width) * native.height)));
    EXPECT_EQ(Screen::width(), std::lround(320 * scale));
    EXPECT_EQ(Screen::height(), std::lround(200 * scale));
    EXPECT_EQ(Screen::displayWidth(), 320);
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_FALSE(window->displayModes().empty());

    window.reset();
    // The flag is static state in Screen, so destroying the window has to take it back.
    EXPECT_FALSE(Screen::desktopWindow());
}

TEST(SdlWindowTest, AContextTheSystemTookIsMadeAgainAndDraws) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto window = SdlWindow::create({160, 100}, &error);
    if (!window) {
        GTEST_SKIP() << "no offscreen SDL window with OpenGL ES here: " << error;
    }
    // Kept to tell the device made after the loss from this one.
    const uint64_t before = window->device().serial();
    window->pollEvents();
    // A fresh window must not report a loss, or the check after the pushed event would prove
    // nothing.
    EXPECT_FALSE(window->takeContextLoss());

    SDL_Event reset{};
    // SDL's event for a lost render device. Pushing it by hand stands in for a system that takes
    // the context away; pollEvents() picks it up and takeContextLoss() hands it on, clearing it as
    // it does.
    reset.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    window->pollEvents();
    ASSERT_TRUE(window->takeContextLoss());
    EXPECT_FALSE(window->takeContextLoss()) << "reported once";

    ASSERT_TRUE(window->recreateContext(&error)) << error;
    // Fetched only after recreateContext(), so that the clear and the read below go to the new
    // device.
    RenderDevice& device = window->device();
    EXPECT_NE(device.serial(), before);
    device.clear(true, true, {1, 0, 0, 1});
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(device.readScreen(160, 100, rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    device.present();
}

}  // namespace
}  // namespace engine::test

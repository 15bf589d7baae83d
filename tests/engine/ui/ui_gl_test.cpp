/*
 * Draws a canvas with the OpenGL ES device into an offscreen screen and judges the result from the
 * pixels read back. SetUp builds a context, a device and the shader library in that order, the
 * tests add objects and call draw, and TearDown takes it down in reverse. The current device,
 * shaders and fonts are shared by the process, so what belongs to one device has to be dropped
 * before another takes over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/backend/egl/headless_context.h"
#include "engine/core/assets.h"
#include "engine/render/assets/shader.h"
#include "engine/render/gl/gl_device.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

struct Rgba {
    int r, g, b, a;
};

// The interface drawn by the GL device into a 320x180 offscreen screen, one reference pixel a
// screen pixel.
class UiGlTest : public UiTest {
protected:
    void SetUp() override {
        std::string error;
        context_ = HeadlessContext::create(&error);
        if (!context_) {
            // The skip leaves SetUp at once, but TearDown still runs; resetting the device and
            // context pointers while they are empty does nothing.
            GTEST_SKIP() << "no headless OpenGL ES 3.0 context: " << error;
        }
        // The base constructor installed the null device. It is taken out and the font and shader
        // libraries are emptied, so nothing made for it is used with the GL device.
        RenderDevice::setCurrent(nullptr);
        FontLibrary::clear();
        Shader::clearLibrary();
        gl_ = makeGlDevice(kWidth, kHeight, true);
        RenderDevice::setCurrent(gl_.get());
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        Shader::loadLibrary();
        // The base fixture left the screen at 1280x720. Matching it to the canvas's reference
        // resolution gives a scale of 1.
        Screen::setSize(kWidth, kHeight);
        canvas = makeCanvas();
        canvas->getComponent<Canvas>()->referenceResolution = {kWidth, kHeight};
    }
    void TearDown() override {
        // GPU objects go before the device, the device before its context.
        Shader::clearLibrary();
        FontLibrary::clear();
        RenderDevice::setCurrent(nullptr);
        gl_.reset();
        context_.reset();
    }

    std::vector<uint8_t> draw() {
        gl_->setRenderTarget(0, 0);
        gl_->setViewport({0, 0, kWidth, kHeight});
        // An opaque black background gives the half-transparent image a known colour to blend
        // with.
        gl_->clear(true, true, {0, 0, 0, 1});
        drawUi(*gl_);
        std::vector<uint8_t> rgba;
        // An EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(gl_->readScreen(kWidth, kHeight, rgba));
        return rgba;
    }
    static Rgba at(const std::vector<uint8_t>& rgba, int x, int y) {
        // Four bytes per pixel with the top row first: pixel (20, 20) starts at (20 * 320 + 20) *
        // 4 = 25680.
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    static ::testing::AssertionResult near(const Rgba& p, const Rgba& q) {
        // Alpha is left out, and three steps of slack absorb rounding: half of 255 may be stored
        // as 127 or 128.
        if (std::abs(p.r - q.r) <= 3 && std::abs(p.g - q.g) <= 3 && std::abs(p.b - q.b) <= 3) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "(" << p.r << "," << p.g << "," << p.b << ") is not (" << q.r << "," << q.g << ","
               << q.b << ")";
    }

    GameObject* canvas = nullptr;
    // Declared before gl_ so that, even without TearDown, the device would be destroyed while its
    // context still exists.
    std::unique_ptr<HeadlessContext> context_;
    std::unique_ptr<RenderDevice> gl_;
};

TEST_F(UiGlTest, ImagesAndTextLandWhereTheLayoutPutsThem) {
    // The anchor {0, 1} is the canvas's top-left corner and positions count upwards, so y -10 puts
    // the top edge ten pixels down.
    GameObject* red = place("Red", canvas, {0, 1}, {10, -10}, {60, 40});
    red->getComponent<RectTransform>()->pivot = {0, 1};  // x 10..70, y 10..50 from the top
    red->addComponent<Image>()->color = {1, 0, 0, 1};
    GameObject* glass = place("Glass", canvas, {0, 1}, {40, -30}, {60, 40});
    glass->getComponent<RectTransform>()->pivot = {0, 1};  // x 40..100, y 30..70
    glass->addComponent<Image>()->color = {0, 0, 1, 0.5f};
    GameObject* panel = place("Panel", canvas, {1, 0.5f}, {-10, 0}, {140, 140});
    panel->getComponent<RectTransform>()->pivot = {1, 0.5f};  // x 170..310, y 20..160
    panel->addComponent<Image>()->color = {1, 1, 1, 1};
    auto* mark = GameObject::create("Mark", &panel->transform())->addComponent<Text>();
    mark->text = "T";
    mark->fontSize = 120;
    mark->color = {0, 0, 0, 1};
    mark->alignment = TextAnchor::MiddleCenter;

    const std::vector<uint8_t> px = draw();
    EXPECT_TRUE(near(at(px, 20, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 50, 40), {128, 0, 128, 255})) << "half-transparent blue over red";
    EXPECT_TRUE(near(at(px, 90, 60), {0, 0, 128, 255})) << "half-transparent blue over black";
    EXPECT_TRUE(near(at(px, 5, 5), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 175, 25), {255, 255, 255, 255}));

    // The glyph's ink: centred in the panel, and upright (the T's bar above its stem).
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (int y = 20; y < 160; ++y) {
        for (int x = 170; x < 310; ++x) {
            if (at(px, x, y).r < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "no text drawn";
    // The panel's centre is (240, 90). The vertical tolerance is wider because the line is centred
    // by the font's ascent and descent, not by the ink of the letter.
    EXPECT_NEAR((left + right) / 2.0, 240.0, 6.0);
    EXPECT_NEAR((top + bottom) / 2.0, 90.0, 12.0);
    auto inkInRow = [&](int y) {
        int n = 0;
        for (int x = left; x <= right; ++x) {
            n += at(px, x, y).r < 128 ? 1 : 0;
        }
        return n;
    };
    // Two rows in from each end avoids the faint edge rows. The bar must be over three times as
    // wide as the stem, which an upside-down T would fail.
    EXPECT_GT(inkInRow(top + 2), 3 * inkInRow(bottom - 2));
}

TEST_F(UiGlTest, AnUnchangedInterfaceReusesItsMeshAndGlyphsComeBackOnANewDevice) {
    GameObject* panel = place("Panel", canvas, {0.5f, 0.5f}, {0, 0}, {300, 160});
    panel->addComponent<Image>()->color = {1, 1, 1, 1};
    auto* label = GameObject::create("Label", &panel->transform())->addComponent<Text>();
    label->text = "Hi";
    label->fontSize = 70;  // between atlas sizes: drawn from a larger bitmap
    label->color = {0, 0, 0, 1};
    label->alignment = TextAnchor::MiddleCenter;
    auto ink = [](const std::vector<uint8_t>& px) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                n += at(px, x, y).r < 128 ? 1 : 0;
            }
        }
        return n;
    };

    const std::vector<uint8_t> first = draw();
    const int drawnInk = ink(first);
    ASSERT_GT(drawnInk, 200) << "no text drawn";
    // The counter is not reset for a test, so the checks below compare it with this reading.
    const size_t meshes = uiMeshesMade();
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(uiMeshesMade(), meshes) << "nothing changed, so the mesh is drawn again";
    label->text = "Hi!";
    EXPECT_GT(ink(draw()), drawnInk);
    EXPECT_EQ(uiMeshesMade(), meshes + 1);
    // Back to the first text, so the image from the new device can be compared with the first one
    // byte for byte.
    label->text = "Hi";

    // Nothing of the atlas is kept on the CPU: a new device gets it rasterised again.
    RenderDevice::setCurrent(nullptr);
    // Shaders go while their device still exists. FontLibrary is deliberately not cleared as it is
    // in TearDown: the label keeps its layout, and its atlas has to be filled again on the new
    // device.
    Shader::clearLibrary();
    gl_.reset();
    gl_ = makeGlDevice(kWidth, kHeight, true);
    RenderDevice::setCurrent(gl_.get());
    Shader::loadLibrary();
    EXPECT_EQ(draw(), first);
}

}  // namespace
}  // namespace engine::ui_test

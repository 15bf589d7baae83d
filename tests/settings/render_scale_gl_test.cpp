#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace engine::scene_gl_test {
namespace {

// A red box filling the middle of the view, with background on both sides of it.
class RenderScaleGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        view = camera({0, 0, -4});
        box("Box", {0.1f, 0, 0}, unlit(kRed))->transform().setLocalScale({1.3f, 1.3f, 1.3f});
    }
    // A full-screen size below the display's, as the render-scale setting sets it.
    static void fullScreenAt(float scale) {
        Screen::setResolution(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale),
                              true);
    }

    struct Row {
        int red = 0;
        int background = 0;
        int blended = 0;  // neither: filtering of a smaller image stretched over the screen
    };
    Row middleRow() {
        const std::vector<uint8_t> image = screen();
        Row row;
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = pixel(image, x, kHeight / 2);
            if (near(p, rgb(kRed))) {
                ++row.red;
            } else if (near(p, rgb(kBackground))) {
                ++row.background;
            } else {
                ++row.blended;
            }
        }
        return row;
    }
    Camera* view = nullptr;
};

TEST_F(RenderScaleGlTest, ReducedFullScreenSizeDrawsTheViewSmallerAndStretchesItOverTheDisplay) {
    frame();
    const Row full = middleRow();
    EXPECT_EQ(full.blended, 0) << "at full scale the box's edges are hard";
    EXPECT_GT(full.red, kWidth / 5);
    EXPECT_GT(full.background, kWidth / 5);

    fullScreenAt(0.5f);
    EXPECT_EQ(RenderSystem::renderWidth(), kWidth / 2);
    EXPECT_EQ(Screen::displayWidth(), kWidth);
    frame();
    const Row scaled = middleRow();
    // The same picture over the whole screen, its edges softened by the upscale.
    EXPECT_GE(scaled.blended, 2);
    EXPECT_NEAR(scaled.red, full.red, 4);
    EXPECT_NEAR(scaled.background, full.background, 4);
}

TEST_F(RenderScaleGlTest, ViewportsKeepTheirShareOfTheScreen) {
    view->rect = {0.0f, 0.0f, 0.5f, 1.0f};
    fullScreenAt(0.7f);
    frame();
    const std::vector<uint8_t> image = screen();
    // The left half holds the view; the right half no camera covers stays black.
    EXPECT_TRUE(near(pixel(image, 4, kHeight / 2), rgb(kBackground)));
    EXPECT_TRUE(near(pixel(image, kWidth - 4, kHeight / 2), rgb(kBlack)));
    EXPECT_TRUE(near(pixel(image, kWidth * 3 / 4, 4), rgb(kBlack)));
}

TEST_F(RenderScaleGlTest, OverlayIsDrawnAtDisplaySizeAfterTheStretch) {
    // A one-pixel column drawn by the overlay survives intact: it is not part of the scaled image.
    auto handle = RenderSystem::onOverlay.subscribe([this] {
        device().setViewport({kWidth / 2, 0, 1, kHeight});
        device().clear(true, false, kWhite);
    });
    fullScreenAt(0.5f);
    frame();
    handle.reset();
    const std::vector<uint8_t> image = screen();
    EXPECT_TRUE(near(pixel(image, kWidth / 2, kHeight / 2), rgb(kWhite)));
    EXPECT_FALSE(near(pixel(image, kWidth / 2 - 1, kHeight / 2), rgb(kWhite)));
    EXPECT_FALSE(near(pixel(image, kWidth / 2 + 1, kHeight / 2), rgb(kWhite)));
}

}  // namespace
}  // namespace engine::scene_gl_test

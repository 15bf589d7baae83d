/*
 * Asks for render targets, textures and screen sizes larger than the device allows and checks that
 * they are shrunk to the limit, keep their shape and warn once. The fixture makes its device the
 * current one, since RenderTexture, Texture2D and Screen are not handed a device here. Warnings
 * are counted in the captured log, so the capture is cleared before each thing that is counted.
 */
#include <GLES3/gl3.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/assets/texture.h"
#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

// Sizes past what the device holds, created through the engine as scene data asks for them.
class GlSizeLimitsTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the skip is checked
        // again here: without a context there is no device to make current.
        if (IsSkipped()) {
            return;
        }
        RenderDevice::setCurrent(&device());
        Log::clearCapture();
    }
    // The current device is unset before the base class destroys it, so the engine does not keep a
    // pointer to a device that is gone.
    void TearDown() override {
        RenderDevice::setCurrent(nullptr);
        GlDeviceTest::TearDown();
    }
    static size_t warnings() { return Log::count("is past the device's limit"); }
};

TEST_F(GlSizeLimitsTest, DeviceReportsWhatTheDriverHolds) {
    GLint texture = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    const DeviceLimits limits = device().limits();
    EXPECT_EQ(limits.maxTextureSize, texture);
    EXPECT_EQ(limits.maxRenderbufferSize, renderbuffer);
    EXPECT_GE(limits.maxCubeMapSize, DeviceLimits::kGles3Minimum);
    EXPECT_EQ(Screen::sizeLimit(), limits.maxScreenSide());
}

TEST_F(GlSizeLimitsTest, OversizedTargetsAreCreatedAtTheLimitInTheirShapeWithOneWarning) {
    // Thin shapes keep the memory small: a square at the limit is gigabytes in software GL.
    const int limit = device().limits().maxTargetSide(false, true);
    struct Case {
        int width;
        int height;
        bool cube;
        int expectWidth;
        int expectHeight;
    };
    // The smaller side shrinks by the same factor, is rounded down and never goes below 1. With a
    // limit of 8192, 8193x16 gives 16 * 8192 / 8193 = 15.998, so 15, while 40000000x2 would give a
    // height of 0 and gets 1. The last row is exactly at the limit and must stay as it is.
    const Case cases[] = {
        {40000000, 2, false, limit, 1},
        {limit + 1, 16, false, limit, 15},
        {8, 40000000, false, 1, limit},
        {limit, 32, false, limit, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.cube ? " cube" : ""));
        Log::clearCapture();
        RenderTexture target(c.width, c.height, 16);
        target.name = "__MirrorReflection-7";
        target.cube = c.cube;
        // Made again, as after a lost context: still one warning for the object.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(target.create());
            EXPECT_EQ(target.width(), c.expectWidth);
            if (!c.cube) {
                EXPECT_EQ(target.height(), c.expectHeight);
            }
            // The requested size is kept beside the real one, also after the target has been
            // released and made again.
            EXPECT_EQ(target.requestedWidth(), c.width);
            device().setRenderTarget(target.gpuHandle(), 0);
            device().clear(true, true, Color{1, 0, 0, 1});
            target.release();
        }
        // Comparing widths is enough, as in the tall row the width shrinks as well, from 8 to 1.
        const size_t expected = c.expectWidth != c.width ? 1 : 0;
        EXPECT_EQ(warnings(), expected);
        EXPECT_EQ(Log::count("__MirrorReflection-7"), expected);
        EXPECT_EQ(Log::count("incomplete"), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Leaves no released target bound for the next row.
        device().setRenderTarget(0, 0);
    }
}

TEST_F(GlSizeLimitsTest, OversizedTextureUploadsShrunkInItsShape) {
    const int limit = device().limits().maxTextureSize;
    Texture2D wide(limit + 2, 2);
    wide.name = "strip";
    for (int x = 0; x < wide.width(); ++x) {
        wide.setPixel(x, 0, x < wide.width() / 2 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
    }
    wide.apply();
    EXPECT_NE(wide.gpuHandle(), 0u);
    // A second upload of the same texture must shrink it again without a second warning.
    wide.apply();
    EXPECT_NE(wide.gpuHandle(), 0u);
    EXPECT_EQ(warnings(), 1u);
    // The message gives the size asked for, not the size it was shrunk to.
    EXPECT_EQ(Log::count("texture \"strip\" " + std::to_string(limit + 2) + "x2"), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlSizeLimitsTest, ScreenSizesAreBoundByTheDevice) {
    const int limit = device().limits().maxScreenSide();
    struct Case {
        int width;
        int height;
        int expectWidth;  // 0: refused, the size stays
        int expectHeight;
    };
    // 40000000x22500000 is 16:9, so a limit of 8192 gives 8192x4608.
    const Case cases[] = {
        {40000000, 40000000, limit, limit},
        {limit + 1, limit + 1, limit, limit},
        {40000000, 22500000, limit, limit * 9 / 16},
        {0, 720, 0, 0},
        {-1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Screen state is static and would otherwise carry over from the row before.
        Screen::reset();
        Log::clearCapture();
        // Set twice, as every scene load sets the stored size again: one warning.
        Screen::setResolution(c.width, c.height, true);
        Screen::setResolution(c.width, c.height, true);
        if (c.expectWidth == 0) {
            EXPECT_EQ(Screen::width(), 1280);
            EXPECT_EQ(warnings(), 0u);
            // Unlike the limit warning, a refusal is logged at every call, so two calls give two
            // messages.
            EXPECT_EQ(Log::count("ignoring screen size"), 2u);
            continue;
        }
        EXPECT_EQ(Screen::width(), c.expectWidth);
        EXPECT_EQ(Screen::height(), c.expectHeight);
        EXPECT_EQ(warnings(), 1u);
    }
}

}  // namespace
}  // namespace engine::test

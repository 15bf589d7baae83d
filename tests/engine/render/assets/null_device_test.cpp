/*
 * Checks the render device that stands in when there is no GPU: it hands out handles, swallows
 * draw calls and reads back nothing. Where size limits matter, the device is made current through
 * RenderDevice::setCurrent, and RenderTexture and Screen are then asked for sizes around its limit
 * of 2048. Both read that shared current device, so the order of setting it, using it and clearing
 * it matters. Warnings are counted through the log capture.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_device.h"

namespace engine {
namespace {

TEST(NullDevice, Describes) {
    auto d = makeNullDevice();
    EXPECT_EQ(d->type(), GraphicsDeviceType::Null);
    EXPECT_EQ(d->name(), "Null");
    EXPECT_EQ(d->maxUniformBlockMatrices(), 256);
}

TEST(NullDevice, HandsOutIncreasingHandles) {
    auto d = makeNullDevice();
    MeshUpload mesh;
    TextureDesc tex;
    tex.width = tex.height = 4;
    RenderTargetDesc rt;
    rt.width = 64;
    rt.height = 32;
    // Starts non-empty, so the later check proves that a successful createProgram clears the
    // caller's error string.
    std::string error = "stale";
    const GpuHandle a = d->createMesh(mesh);
    const GpuHandle b = d->createTexture(tex, nullptr);
    const GpuHandle c = d->createRenderTarget(rt);
    const GpuHandle p = d->createProgram({"x", "void main(){}", "void main(){}"}, &error);
    EXPECT_GT(a, 0u);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    EXPECT_GT(p, c);
    EXPECT_TRUE(error.empty());
    d->destroyMesh(a);
    d->destroyRenderTarget(c);
    EXPECT_GT(d->createMesh(mesh), p);  // handles are not reused
}

TEST(NullDevice, ReadsNothingAndDrawsNothing) {
    auto d = makeNullDevice();
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(d->readScreen(8, 8, pixels));
    RenderTargetDesc rt;
    rt.width = rt.height = 8;
    const GpuHandle t = d->createRenderTarget(rt);
    EXPECT_FALSE(d->readRenderTarget(t, pixels));
    d->setRenderTarget(t);
    d->setViewport({0, 0, 8, 8});
    d->clear(true, true, Color{});
    d->draw(DrawCall{});
    d->setRenderTarget(0);
    d->resizeScreen(640, 480);
    d->present();
    EXPECT_TRUE(pixels.empty());
    const Matrix4x4 proj(2.0f);
    // The projection must come back unchanged even with the flag set.
    EXPECT_EQ(d->deviceProjection(proj, true), proj);
}

// Runs without a GPU meet the limits of the smallest GLES 3.0 phone, so scene data and stored
// sizes past them show up in every headless test and fuzzer.
TEST(NullDevice, SizesPastTheGles3MinimumsAreCreatedSmallerWithOneWarningEach) {
    Engine eng;
    auto d = makeNullDevice();
    RenderDevice::setCurrent(d.get());
    Log::clearCapture();
    struct Case {
        int width;
        int height;
        int depthBits;
        TextureFormat format;
        bool cube;
        int expectWidth;
        int expectHeight;
    };
    // An oversized target keeps its shape: 4096x1024 is halved to 2048x512. Exactly 2048 is still
    // within the limit.
    const Case cases[] = {
        {40000000, 40000000, 16, TextureFormat::Default, false, 2048, 2048},
        {2049, 2049, 24, TextureFormat::Depth, false, 2048, 2048},
        {4096, 1024, 0, TextureFormat::ARGB32, false, 2048, 512},
        {40000000, 40000000, 16, TextureFormat::Default, true, 2048, 40000000},
        {2048, 2048, 16, TextureFormat::Default, false, 2048, 2048},
    };
    size_t expectedWarnings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RenderTexture target(c.width, c.height, c.depthBits, c.format);
        target.name = "target";
        target.cube = c.cube;
        // Recreating the same target three times must add one warning in total, not three.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(target.create());
            target.release();
        }
        EXPECT_EQ(target.width(), c.expectWidth);
        if (!c.cube) {
            EXPECT_EQ(target.height(), c.expectHeight);
        }
        // The capture is cleared once before the loop, so the count is a running total: 1, 2, 3,
        // 4, and still 4 after the case that fits.
        expectedWarnings += c.expectWidth != c.width ? 1 : 0;
        EXPECT_EQ(Log::count("is past the device's limit 2048"), expectedWarnings);
    }

    Screen::setResolution(40000000, 40000000, true);
    EXPECT_EQ(Screen::width(), 2048);
    EXPECT_EQ(Screen::height(), 2048);
    Screen::setResolution(1280, 720, true);
    EXPECT_EQ(Screen::width(), 1280);

    // Without a device nothing bounds the screen.
    RenderDevice::setCurrent(nullptr);
    Screen::setResolution(4096, 2160, false);
    EXPECT_EQ(Screen::width(), 4096);
}

}  // namespace
}  // namespace engine

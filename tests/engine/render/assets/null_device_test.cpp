#include <gtest/gtest.h>

#include "engine/render/render_device.h"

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
    // Starts non-empty so that a successful createProgram is seen to clear it.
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
    // Differs from the identity, so a device returning a fixed matrix would fail; the projection
    // must come back unchanged.
    const Matrix4x4 proj(2.0f);
    EXPECT_EQ(d->deviceProjection(proj, true), proj);
}

}  // namespace
}  // namespace engine

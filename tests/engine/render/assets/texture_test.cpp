/*
 * Checks how textures, cubemaps, render textures and meshes keep data on the CPU side and turn it
 * into device objects. Asking for gpuHandle() is what triggers an upload to the current device, so
 * the tests set a device, ask for handles and read the counters of a CountingDevice. Other cases
 * run with no device, where the handle is 0 but the objects stay usable. Objects are often
 * destroyed inside the device's scope so that their destroy calls can be counted.
 */
#include <gtest/gtest.h>

#include "engine/render/assets/mesh.h"
#include "engine/render/assets/texture.h"
#include "test_support.h"

namespace engine {
namespace {

using test::CountingDevice;
using test::DeviceScope;

TEST(Texture2DTest, PixelsAreRgba8RowsBottomUp) {
    Texture2D t(4, 2);
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 2);
    EXPECT_EQ(t.pixels().size(), 4u * 2u * 4u);
    EXPECT_FALSE(t.isCube());
    t.setPixel(0, 0, {1, 0, 0, 1});
    t.setPixel(3, 1, {0, 0.5f, 1, 0.25f});
    const auto& p = t.pixels();
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255);
    // The index is (row * width + column) * 4 bytes, here 28, which is the last pixel of the
    // 32-byte buffer.
    const size_t last = (1 * 4 + 3) * 4;  // row 1 (the top row), column 3
    EXPECT_EQ(p[last + 0], 0);
    // Channels round to the nearest byte: 0.5 * 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives
    // 64. Cutting off the fraction would give 127 and 63.
    EXPECT_EQ(p[last + 1], 128);
    EXPECT_EQ(p[last + 2], 255);
    EXPECT_EQ(p[last + 3], 64);
    const Color c = t.getPixel(3, 1);
    // The stored byte 128 reads back as about 0.502, so the comparison allows one byte step.
    EXPECT_NEAR(c.g, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(c.a, 0.25f, 1.0f / 255.0f);
    // Out-of-range writes are ignored, reads clamp to the edge.
    t.setPixel(9, 9, {1, 1, 1, 1});
    // In this 4 by 2 texture (9, 9) reads as (3, 1), and (-1, 0) reads as (0, 0).
    EXPECT_EQ(t.getPixel(9, 9), t.getPixel(3, 1));
    EXPECT_EQ(t.getPixel(-1, 0), t.getPixel(0, 0));
    // Values outside 0..1 clamp.
    t.setPixel(1, 0, {2, -1, 0.5f, 1});
    EXPECT_EQ(t.getPixel(1, 0).r, 1.0f);
    EXPECT_EQ(t.getPixel(1, 0).g, 0.0f);
}

TEST(Texture2DTest, ApplyUploadsOnTheNextUse) {
    CountingDevice device;
    DeviceScope scope(&device);
    auto t = std::make_unique<Texture2D>(8, 8, true);
    t->filterMode = FilterMode::Point;
    // The first request creates the texture and passes on the filter set after construction, so
    // sampling settings belong before this call.
    const GpuHandle h = t->gpuHandle();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(device.texturesCreated, 1);
    EXPECT_EQ(device.lastTexture.width, 8);
    EXPECT_TRUE(device.lastTexture.mipmaps);
    EXPECT_EQ(device.lastTexture.filter, FilterMode::Point);
    // Asking again with nothing changed returns the same handle and causes no update.
    EXPECT_EQ(t->gpuHandle(), h);
    EXPECT_EQ(device.texturesUpdated, 0);
    t->setPixel(1, 1, {1, 1, 1, 1});
    t->apply();
    // The change goes into the existing texture: the handle stays the same, so anything that holds
    // it remains valid, and the creation count stays at 1.
    EXPECT_EQ(t->gpuHandle(), h);
    EXPECT_EQ(device.texturesUpdated, 1);
    EXPECT_EQ(device.texturesCreated, 1);
    // Destroyed by hand while the device is still current, so the count can be checked afterwards.
    t.reset();
    EXPECT_EQ(device.texturesDestroyed, 1);
}

// Shared textures and meshes outlive a device; on the next one they upload again instead of
// binding (or destroying) handles the first one made.
TEST(DeviceHandlesTest, ALaterDeviceGetsItsOwnUploads) {
    auto texture = std::make_unique<Texture2D>(4, 4, false);
    auto target = std::make_unique<RenderTexture>(8, 8, 16);
    auto mesh = meshes::box();
    {
        // The inner block ends the first device while the three assets live on, still having been
        // uploaded to it.
        CountingDevice first;
        DeviceScope scope(&first);
        ASSERT_NE(texture->gpuHandle(), 0u);
        ASSERT_NE(target->gpuHandle(), 0u);
        ASSERT_NE(mesh->gpuHandle(), 0u);
    }
    CountingDevice second;
    DeviceScope scope(&second);
    EXPECT_NE(texture->gpuHandle(), 0u);
    EXPECT_NE(target->gpuHandle(), 0u);
    EXPECT_NE(mesh->gpuHandle(), 0u);
    EXPECT_EQ(second.texturesCreated, 1);
    // The contents must arrive as a new texture; an update would mean that a handle of the first
    // device was used on the second.
    EXPECT_EQ(second.texturesUpdated, 0);
    EXPECT_EQ(second.targetsCreated, 1);
    EXPECT_EQ(second.meshesCreated, 1);
    EXPECT_EQ(second.meshesDestroyed, 0) << "the first device's mesh is not this one's to destroy";
    // Each asset destroys just the one object it made on the second device, so the counts are 1
    // and not 2.
    texture.reset();
    target.reset();
    mesh.reset();
    EXPECT_EQ(second.texturesDestroyed, 1);
    EXPECT_EQ(second.targetsDestroyed, 1);
    EXPECT_EQ(second.meshesDestroyed, 1);
}

TEST(Texture2DTest, NoDeviceNoHandle) {
    DeviceScope none(nullptr);
    Texture2D t(2, 2);
    EXPECT_EQ(t.gpuHandle(), 0u);
}

TEST(Texture2DTest, SharedSolidTextures) {
    // These compare the returned pointers, so they check that the same texture object is shared,
    // not just that the colours match.
    EXPECT_EQ(Texture2D::white(), Texture2D::white());
    EXPECT_EQ(Texture2D::black(), Texture2D::black());
    EXPECT_EQ(Texture2D::flatNormal(), Texture2D::flatNormal());
    EXPECT_NE(Texture2D::white(), Texture2D::black());
    EXPECT_EQ(Texture2D::white()->getPixel(0, 0), Color(1, 1, 1, 1));
    EXPECT_EQ(Texture2D::black()->getPixel(0, 0), Color(0, 0, 0, 1));
    const Color n = Texture2D::flatNormal()->getPixel(0, 0);
    // No byte is exactly 0.5; the nearest ones, 127 and 128, lie about 0.002 away, hence the
    // tolerance. Blue is 255 and can be compared exactly.
    EXPECT_NEAR(n.r, 0.5f, 0.01f);
    EXPECT_NEAR(n.g, 0.5f, 0.01f);
    EXPECT_EQ(n.b, 1.0f);
    const auto red = Texture2D::solid({1, 0, 0, 1});
    EXPECT_EQ(red, Texture2D::solid({1, 0, 0, 1}));
    EXPECT_NE(red, Texture2D::solid({0, 1, 0, 1}));
    EXPECT_EQ(red->width(), 1);
    EXPECT_EQ(red->getPixel(0, 0), Color(1, 0, 0, 1));
}

TEST(CubemapTest, SixFacesUploadedTogether) {
    CountingDevice device;
    DeviceScope scope(&device);
    Cubemap c(4);
    EXPECT_TRUE(c.isCube());
    EXPECT_EQ(c.width(), 4);
    EXPECT_EQ(c.height(), 4);
    for (int i = 0; i < 6; ++i) {
        // 4 * 4 pixels of 4 bytes each make 64 bytes per face.
        EXPECT_EQ(c.face(i).size(), 64u);
    }
    const GpuHandle h = c.gpuHandle();
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(device.lastTexture.cube);
    EXPECT_EQ(device.lastTexture.width, 4);
    // The six faces form one device texture, so changing a single byte of one face costs one
    // update and keeps the handle.
    c.face(2)[0] = 255;
    c.apply();
    EXPECT_EQ(c.gpuHandle(), h);
    EXPECT_EQ(device.texturesUpdated, 1);
}

TEST(RenderTextureTest, WithoutADeviceADescriptionThatIsCreated) {
    DeviceScope none(nullptr);
    RenderTexture rt(256, 128, 24);
    EXPECT_EQ(rt.width(), 256);
    EXPECT_EQ(rt.height(), 128);
    EXPECT_EQ(rt.depth(), 24);
    EXPECT_EQ(rt.format(), TextureFormat::Default);
    EXPECT_FALSE(rt.isCreated());
    EXPECT_TRUE(rt.create());
    // Without a device the created state is only bookkeeping: isCreated() turns true while the
    // handle stays 0, so one cannot stand in for the other.
    EXPECT_TRUE(rt.isCreated());
    EXPECT_EQ(rt.gpuHandle(), 0u);
    rt.release();
    EXPECT_FALSE(rt.isCreated());
}

TEST(RenderTextureTest, OnTheNullDevice) {
    auto device = makeNullDevice();
    DeviceScope scope(device.get());
    RenderTexture rt(64, 32, 16, TextureFormat::RFloat);
    EXPECT_TRUE(rt.create());
    EXPECT_TRUE(rt.isCreated());
    EXPECT_NE(rt.gpuHandle(), 0u);
    EXPECT_EQ(rt.width(), 64);
}

TEST(RenderTextureTest, CreatesAndReleasesOnTheDevice) {
    CountingDevice device;
    DeviceScope scope(&device);
    {
        // The block ends the render texture's life while the device is current, so the release
        // done by its destructor is counted too.
        RenderTexture rt(64, 32, 16, TextureFormat::RFloat);
        rt.filterMode = FilterMode::Point;
        // Drawing into it (asking for its handle) creates it.
        const GpuHandle h = rt.gpuHandle();
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(rt.isCreated());
        EXPECT_EQ(device.targetsCreated, 1);
        EXPECT_EQ(device.lastTarget.width, 64);
        EXPECT_EQ(device.lastTarget.height, 32);
        EXPECT_EQ(device.lastTarget.depthBits, 16);
        EXPECT_EQ(device.lastTarget.format, TextureFormat::RFloat);
        EXPECT_EQ(device.lastTarget.filter, FilterMode::Point);
        EXPECT_TRUE(rt.create());  // already created
        EXPECT_EQ(device.targetsCreated, 1);
        // Releasing destroys the target at once but leaves the object usable: the next create()
        // makes a second target from the same description.
        rt.release();
        EXPECT_FALSE(rt.isCreated());
        EXPECT_EQ(device.targetsDestroyed, 1);
        EXPECT_TRUE(rt.create());
        EXPECT_EQ(device.targetsCreated, 2);
    }
    EXPECT_EQ(device.targetsDestroyed, 2);  // released with the object
}

TEST(RenderTextureTest, EmptySizeIsRefused) {
    // Captured messages from earlier tests could otherwise satisfy the check at the end.
    Log::clearCapture();
    RenderTexture rt(0, 16, 0);
    // A proper size succeeds even without a device, so the refusal comes from the zero width. The
    // log names the size as width x height.
    EXPECT_FALSE(rt.create());
    EXPECT_FALSE(rt.isCreated());
    EXPECT_TRUE(Log::contains("cannot create 0x16"));
}

TEST(RenderTextureTest, CubeTargets) {
    CountingDevice device;
    DeviceScope scope(&device);
    RenderTexture rt(32, 32, 16);
    // Set before create(), as the flag is handed to the device in the target's description.
    rt.cube = true;
    EXPECT_TRUE(rt.isCube());
    EXPECT_TRUE(rt.create());
    EXPECT_TRUE(device.lastTarget.cube);
}

}  // namespace
}  // namespace engine

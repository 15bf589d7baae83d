/*
 * Writes pixels with writePng and checks the result on disk: a real screenshot has to survive a
 * trip through the file and an independent PNG decoder, and bad requests have to fail with a
 * message and leave no file. Each test works in a temporary folder that TearDown removes.
 */
#include "engine/render/assets/image_file.h"

#include <unistd.h>

#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

class ImageFileTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("slopester_png_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        GlDeviceTest::TearDown();
    }
    std::filesystem::path dir_;
};

TEST_F(ImageFileTest, ScreenshotRoundTripsTopDownThroughPng) {
    device().clear(true, true, {0, 0, 1, 1});
    drawTint(tintProgram(), quad(-1, 0, 1, 1), {1, 0, 0, 1});  // upper half red
    std::vector<uint8_t> rgba = screen();
    // The space and the non-ASCII letter check that the path reaches the file system unchanged.
    std::filesystem::path file = dir_ / "shot ü.png";
    std::string error;
    ASSERT_TRUE(writePng(file, kSize, kSize, rgba, &error)) << error;

    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file stores, so at() can index the
    // result.
    stbi_uc* decoded = stbi_load(file.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    // Copied so the decoder's buffer can be freed before a failed ASSERT returns early.
    std::vector<uint8_t> back(decoded,
                              decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(decoded);
    ASSERT_EQ(w, kSize);
    ASSERT_EQ(h, kSize);
    // Row 2 is near the top and row 62 near the bottom, so a flipped image would swap red and
    // blue.
    EXPECT_TRUE(near(at(back, w, 10, 2), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(back, w, 10, kSize - 2), {0, 0, 255, 255}));
}

TEST_F(ImageFileTest, RefusesMismatchedPixelsAndUnwritablePaths) {
    // 64 bytes are right for 4x4 but not for 4x5, which needs 80. The missing folder case has the
    // right amount, so only its path can make it fail.
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    struct Case {
        const char* name;
        std::filesystem::path path;
        int width, height;
    } cases[] = {
        {"size mismatch", dir_ / "a.png", 4, 5},
        {"zero size", dir_ / "b.png", 0, 0},
        {"missing folder", dir_ / "no" / "such" / "c.png", 4, 4},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writePng(c.path, c.width, c.height, pixels, &error)) << c.name;
        EXPECT_NE(error.find(c.path.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
    }
}

}  // namespace
}  // namespace engine::test

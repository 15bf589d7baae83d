// The renderer's showcase scene, rendered headless by the real executable: its screenshot shows
// sky, grass, the red crate, the blue tower and the projected yellow decal.
#include <gtest/gtest.h>

#include "run_game.h"
#include "screenshot_file.h"

namespace {

using namespace testing_support;

// The channels are ints, so sums and doublings such as p.r + 25 or 2 * p.g cannot wrap at 255.
struct Pixel {
    int r, g, b;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    // Row-major index with no bounds check: at(320, 350) in a 640-wide image reads element 350 *
    // 640 + 320 = 224320.
    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image load(const std::filesystem::path& file) {
    const Screenshot shot = loadScreenshot(file);
    Image img;
    img.width = shot.width;
    img.height = shot.height;
    // The bound admits whole triples only. An unreadable screenshot has an empty rgb, so the image
    // stays 0 x 0 and the size assertions in the test stop it before at() reads out of range.
    for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
        img.pixels.push_back({shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]});
    }
    return img;
}

TEST(RenderDemo, TheShowcaseScreenshotShowsEveryFeature) {
    const auto dir = freshDir("render-demo");
    writeFile(dir / "script.txt", "frames 3\nscreenshot shot.png\n");
    auto run = runGame({"--headless", "--scene", "RenderDemo", "--data-dir",
                        (dir / "data").string(), "--script", (dir / "script.txt").string(),
                        "--screenshot-dir", dir.string(), "--width", "640", "--height", "360"},
                       dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Image img = load(dir / "shot.png");
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);

    struct Look {
        const char* what;
        bool (*matches)(const Pixel&);
        int minPixels;
    };
    // The tests compare channels with each other, so shading may vary. A pixel of {200, 150, 60}
    // counts for the decal but not for the crate, as 200 is not above 2 * 150. Each minimum is out
    // of 640 * 360 = 230400 pixels.
    const Look looks[] = {
        {"sky", [](const Pixel& p) { return p.b > 180 && p.b > p.r + 25; }, 5000},
        {"grass", [](const Pixel& p) { return p.g > p.r + 20 && p.g > p.b + 20; }, 20000},
        {"red crate", [](const Pixel& p) { return p.r > 70 && p.r > 2 * p.g && p.r > 2 * p.b; },
         300},
        {"blue tower", [](const Pixel& p) { return p.b > 80 && p.b > 2 * p.r && p.b > p.g + 40; },
         150},
        {"yellow decal", [](const Pixel& p) { return p.r > 170 && p.g > 140 && p.b < 80; }, 60},
    };
    for (const Look& look : looks) {
        int count = 0;
        for (const Pixel& p : img.pixels) {
            count += look.matches(p) ? 1 : 0;
        }
        EXPECT_GE(count, look.minPixels) << look.what;
    }
    // The sky is above and the ground below.
    EXPECT_GT(img.at(320, 5).b, img.at(320, 5).g);
    // Row 350 lies near the bottom because rows run top-down.
    EXPECT_GT(img.at(320, 350).g, img.at(320, 350).b);
    std::filesystem::remove_all(dir);
}

}  // namespace

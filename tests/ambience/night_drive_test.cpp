// The driving scene by day and by night, played by the real executable on the GL device: at
// night the headlights light the road ahead of the standing car and the moon keeps the land
// beside it out of the dark.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include "engine/store/settings_store.h"
#include "tests/app/run_game.h"

namespace {

using namespace testing_support;

struct Region {
    const char* what;
    // Fractions of the picture from its top-left corner.
    double x0, x1, y0, y1;
};

// Where level 1's spawn shows the road 10 to 30 m ahead of the car's nose (2 m either side of
// its centre line) and the grass 8 to 12 m beside it, seen from the driving camera.
constexpr Region kRoad{"road ahead", 0.475, 0.525, 0.265, 0.345};
constexpr Region kLand[] = {{"land left", 0.28, 0.34, 0.27, 0.34},
                            {"land right", 0.66, 0.72, 0.27, 0.34}};

struct Mean {
    double r = 0, g = 0, b = 0;
    double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

class Shot {
public:
    explicit Shot(const std::filesystem::path& file) {
        data_ = stbi_load(file.c_str(), &width, &height, &channels_, 3);
    }
    ~Shot() { stbi_image_free(data_); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool loaded() const { return data_ != nullptr; }

    Mean mean(const Region& r) const {
        Mean m;
        int n = 0;
        for (int y = static_cast<int>(r.y0 * height); y < static_cast<int>(r.y1 * height); ++y) {
            for (int x = static_cast<int>(r.x0 * width); x < static_cast<int>(r.x1 * width); ++x) {
                const unsigned char* p = data_ + (static_cast<size_t>(y) * width + x) * 3;
                m.r += p[0];
                m.g += p[1];
                m.b += p[2];
                ++n;
            }
        }
        m.r /= n;
        m.g /= n;
        m.b /= n;
        return m;
    }

    int width = 0;
    int height = 0;

private:
    int channels_ = 0;
    unsigned char* data_ = nullptr;
};

constexpr const char* kScript = R"(frames 3
click op:GamePlay.okObjective
frames 20
screenshot day.png
click op:GamePlay.pauseFunction
click op:ActiveSwitch.SetActive(true)
click /Canvas/PauseMenu/SettingsPanel/Card/Night
frames 2
expect int nt 1
click op:ActiveSwitch.SetActive(false)
click op:GamePlay.resumeFunction
frames 20
screenshot night.png
quit
)";

TEST(NightDrive, HeadlightsLightTheRoadAheadAndTheMoonTheLandBesideIt) {
    const auto dir = freshDir("night-drive");
    writeFile(dir / "script.txt", kScript);
    // Level 1 with the buggy, as level selection leaves the store.
    std::filesystem::create_directories(dir / "data");
    {
        auto store = engine::SettingsStore::open(dir / "data" / engine::kStoreFileName);
        store->setInt("Level", 1);
        store->setInt("Vehicle", 1);
        ASSERT_TRUE(store->commit());
    }
    const GameRun run =
        runGame({"--headless", "--scene", "GamePlay3a", "--data-dir", (dir / "data").string(),
                 "--script", (dir / "script.txt").string(), "--screenshot-dir", dir.string(),
                 "--width", "640", "--height", "360"},
                dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Shot day(dir / "day.png");
    const Shot night(dir / "night.png");
    ASSERT_TRUE(day.loaded() && night.loaded());

    // By day the regions are what they claim: grey asphalt, darker than the green land.
    const Mean road = day.mean(kRoad);
    EXPECT_LT(std::abs(road.r - road.g) + std::abs(road.g - road.b), 12.0)
        << road.r << " " << road.g << " " << road.b;
    for (const Region& land : kLand) {
        const Mean m = day.mean(land);
        EXPECT_GT(m.g, m.r) << land.what;
        EXPECT_GT(m.g, m.b) << land.what;
        EXPECT_GT(m.luminance(), road.luminance() * 1.5) << land.what;
    }

    const double roadByDay = road.luminance();
    const double roadAtNight = night.mean(kRoad).luminance();
    EXPECT_GE(roadAtNight, roadByDay / 4.0) << "day " << roadByDay;
    for (const Region& land : kLand) {
        const double l = night.mean(land).luminance();
        EXPECT_GE(l, 5.0) << land.what << " is black at night";
        EXPECT_LT(l, day.mean(land).luminance()) << land.what << " is still night";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

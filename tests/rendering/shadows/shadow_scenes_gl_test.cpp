// The shipped shadow scenes drawn on the GL device: the showcase's projected shadows fall away
// from its sun, and the benchmark forest looks the same whether its casters are combined or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/headless_run.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/scene/camera.h"
#include "rendering/shadows/switch_features.h"

namespace rendering {
namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Summed colour at (x, y) from the top-left.
    int brightness(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
        return rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
};

// The screen after the last frame; a shader that failed to build fails the test here.
Shot screen(bench::HeadlessRun& run) {
    for (const engine::LogEntry& e : engine::Log::entries()) {
        EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    }
    Shot s{engine::Screen::displayWidth(), engine::Screen::displayHeight(), {}};
    EXPECT_TRUE(run.device().readScreen(s.width, s.height, s.rgba));
    return s;
}

// Where a ground point shows on the display through `camera`, which draws into the scaled view.
void displayPixel(const engine::Camera& camera, const engine::Vector3& world, int& x, int& y) {
    const engine::Vector3 s = camera.worldToScreenPoint(world);
    const float sx = static_cast<float>(engine::Screen::displayWidth()) /
                     static_cast<float>(engine::Screen::width());
    const float sy = static_cast<float>(engine::Screen::displayHeight()) /
                     static_cast<float>(engine::Screen::height());
    x = static_cast<int>(s.x * sx);
    y = engine::Screen::displayHeight() - 1 - static_cast<int>(s.y * sy);
}

TEST(ShadowScenesGl, TheShowcaseProjectorThrowsShadowsAwayFromTheSun) {
    bench::HeadlessRun run(true);
    if (!run.ok()) {
        GTEST_SKIP() << run.error();
    }
    ASSERT_TRUE(run.inScene("EffectsDemo", {}, [&](engine::Engine& eng) {
        for (int i = 0; i < 3; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        const Shot shot = screen(run);
        auto* view = engine::World::current().findIncludingInactive("/Projector View");
        ASSERT_NE(view, nullptr);
        const engine::Camera& cam = *view->getComponent<engine::Camera>();
        // Along the ground from the barrel, on the line of the sun's light: downwind lies the
        // shadow, upwind the open ground.
        const engine::Vector3 light =
            engine::World::current().findIncludingInactive("/Sun")->transform().forward();
        const engine::Vector3 along = glm::normalize(engine::Vector3(light.x, 0.0f, light.z));
        const engine::Vector3 barrel{398.8f, 0.0f, 0.5f};
        for (float d : {1.2f, 1.6f}) {
            SCOPED_TRACE(d);
            int dx = 0, dy = 0, ux = 0, uy = 0;
            displayPixel(cam, barrel + along * d, dx, dy);
            displayPixel(cam, barrel - along * d, ux, uy);
            const int downwind = shot.brightness(dx, dy);
            const int upwind = shot.brightness(ux, uy);
            EXPECT_LT(downwind * 10, upwind * 7)
                << "downwind " << downwind << " at " << dx << "," << dy << ", upwind " << upwind
                << " at " << ux << "," << uy;
        }
    }));
}

// The benchmark forest at one moment of its fly-by, its shadows cast by the combined meshes or by
// each tree and rock on its own.
Shot shadowBenchAt(bool combined, int frames) {
    bench::HeadlessRun run(true);
    Shot shot;
    if (!run.ok()) {
        return shot;
    }
    SwitchFeatures::selection() = combined ? 0 : 1;
    // Each run's engine plants its forest from a generator of its own, seeded alike.
    EXPECT_TRUE(run.inScene("ShadowBench", {}, [&](engine::Engine& eng) {
        for (int i = 0; i < frames; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        shot = screen(run);
    }));
    SwitchFeatures::selection() = 0;
    return shot;
}

// Both draws cast the same triangles from the same transforms, so a lit face must stay lit either
// way; the two differ only in the map's depth range (the combined meshes' bounds reach the world
// origin), which moves where a fixed bias lets grazing faces shadow themselves (12,651 dotted
// pixels, by up to 38/255, before the slope bias). Left over: the combined meshes cast from both
// faces and the rocks' own pass from front faces only, which changes a few pixels where a rock
// meets the ground (65 in this frame), so a small count is allowed but never a face's worth.
TEST(ShadowScenesGl, CombinedCastersShadeTheForestAsSeparateOnesDo) {
    constexpr int kFrames = 4;
    const Shot combined = shadowBenchAt(true, kFrames);
    if (combined.rgba.empty()) {
        GTEST_SKIP() << "no headless OpenGL ES 3.0 context";
    }
    const Shot separate = shadowBenchAt(false, kFrames);
    ASSERT_EQ(combined.rgba.size(), separate.rgba.size());
    int differing = 0, largest = 0;
    for (size_t i = 0; i < combined.rgba.size(); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(combined.rgba[i + c] - separate.rgba[i + c]));
        }
        largest = std::max(largest, d);
        differing += d > 2 ? 1 : 0;
    }
    std::printf("combined against separate: %d pixels differ by more than 2, by up to %d\n",
                differing, largest);
    EXPECT_LE(differing, 200);
}

}  // namespace
}  // namespace rendering

#include "bench/headless_run.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The game sets its render scale into the screen at every scene start; a run that began from the
// size an earlier run left behind would shrink again, and its figures would be of a smaller view.
TEST(HeadlessRun, EveryRunInOneProcessDrawsTheSameSize) {
    std::pair<int, int> sizes[3];
    for (auto& size : sizes) {
        bench::HeadlessRun run(false);
        ASSERT_TRUE(run.inScene("Boot", {}, [&](engine::Engine& eng) {
            eng.frame(bench::kFrameSeconds);
            size = {engine::Screen::width(), engine::Screen::height()};
        }));
    }
    // 70 % of 1280 × 720 each time.
    for (const auto& size : sizes) {
        EXPECT_EQ(size, std::make_pair(896, 504));
    }
}

}  // namespace

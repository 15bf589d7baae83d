#pragma once

// Shared set-up for the headless frame benchmarks: one headless run (headless_run.h) per
// benchmark, skipped when it has no device or its scene does not load, and the timed frames with
// their draw statistics as counters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "headless_run.h"

namespace bench {

class HeadlessFrame {
public:
    HeadlessFrame(benchmark::State& state, bool gl) : run_(gl) {
        if (!run_.ok()) {
            state.SkipWithError(run_.error().c_str());
        }
    }

    bool ok() const { return run_.ok(); }

    // Runs `body` in `scene` (see HeadlessRun::inScene); a scene that does not load skips the run.
    template <class Body>
    void inScene(benchmark::State& state, const std::string& scene,
                 std::initializer_list<std::pair<const char*, int>> ints, Body body) {
        if (ok() && !run_.inScene(scene, ints, body)) {
            state.SkipWithError(("the " + scene + " scene did not load").c_str());
        }
    }

    // Times the benchmark's frames, each to its last fragment (reading a pixel waits for the
    // GPU), and reports the average draw statistics per frame.
    void measure(benchmark::State& state, engine::Engine& eng) {
        std::vector<uint8_t> pixel;
        double drawCalls = 0, triangles = 0, shadowDrawCalls = 0, shadowTriangles = 0;
        double cameraRenders = 0;
        for (auto _ : state) {
            eng.frame(kFrameSeconds);
            run_.device().readScreen(1, 1, pixel);
            const engine::RenderStats& stats = engine::RenderStats::lastFrame();
            drawCalls += stats.drawCalls;
            triangles += stats.triangles;
            shadowDrawCalls += stats.shadowDrawCalls;
            shadowTriangles += stats.shadowTriangles;
            cameraRenders += stats.cameraRenders;
        }
        using benchmark::Counter;
        state.counters["draw_calls"] = Counter(drawCalls, Counter::kAvgIterations);
        state.counters["triangles"] = Counter(triangles, Counter::kAvgIterations);
        state.counters["shadow_draw_calls"] = Counter(shadowDrawCalls, Counter::kAvgIterations);
        state.counters["shadow_triangles"] = Counter(shadowTriangles, Counter::kAvgIterations);
        state.counters["camera_renders"] = Counter(cameraRenders, Counter::kAvgIterations);
    }

    // One frame, waited for to its last fragment.
    void frameToTheEnd(engine::Engine& eng) {
        eng.frame(kFrameSeconds);
        run_.device().readScreen(1, 1, pixel_);
    }

private:
    HeadlessRun run_;
    std::vector<uint8_t> pixel_;
};

}  // namespace bench

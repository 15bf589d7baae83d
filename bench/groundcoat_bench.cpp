// Terrain painting: the reference alpha-map computation against the game's painter, on one
// thread and on all cores, for N² alpha maps over a 513² heightmap with 8 layers (2 per group,
// half of them Perlin). Repaints keep the terrain, as live regeneration does; BM_FastNewTerrain
// is the first paint after the heights change, on all cores. Prints the speed-ups of this run
// after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/cpu_count.h"
#include "engine/render/assets/terrain_data.h"
#include "engine/render/assets/terrain_generators.h"
#include "rendering/terrain/alpha_map.h"
#include "rendering/terrain/alpha_painter.h"

namespace {

using namespace Groundcoat;

// Times the painters on identical input: benchLayers and benchTerrain give each benchmark the same
// layers and the same seeded hills, and only the alpha map's size varies. The fast painters paint
// once before the clock starts, so their loops measure repaints, or in BM_FastNewTerrain a paint
// after the terrain reports a change. RatioReporter keeps the wall times by benchmark name while
// the table prints, and main asks it for the summary once the runs are over.
SurfaceLayers benchLayers() {
    SurfaceLayers s;
    std::vector<SurfaceTexture>* lists[4] = {&s.Rock.SurfaceTextures, &s.Grass.SurfaceTextures,
                                             &s.Sand.SurfaceTextures, &s.Snow.SurfaceTextures};
    for (int g = 0; g < 4; ++g) {
        SurfaceTexture perlin;
        // Scales of 0.5, 0.75, 1.0 and 1.25, so no two groups share the same noise settings.
        perlin.PerlinScale = 0.5f + 0.25f * static_cast<float>(g);
        perlin.PerlinLayer = g;
        SurfaceTexture fixed;
        fixed.TextureMode = TextureModes::Fixed;
        fixed.TextureOpacity = 0.6f;
        // Only the second group, Grass, switches minHeight on; the numbers below are set in all
        // four.
        fixed.minHeightOn = g == 1;
        fixed.minHeight = 300.0f;
        fixed.minEdgeWidth = 100.0f;
        *lists[g] = {perlin, fixed};
    }
    s.Rock.PerlinContrast = 2;
    return s;
}

// The fixed seed gives the same heights on each call, which keeps the benchmarks comparable.
std::shared_ptr<engine::TerrainData> benchTerrain(int alphaMap) {
    engine::HillsSettings h;
    h.resolution = 513;
    h.size = {1000.0f, 2400.0f, 1000.0f};
    h.frequency = 3.0f;
    h.octaves = 5;
    h.seed = 11;
    h.paint = false;
    auto data = engine::makeHills(h);
    data->setAlphamapResolution(alphaMap);
    // Eight layers to match the two textures in each of the four groups of benchLayers; the counts
    // have to change together.
    data->setTerrainLayers(std::vector<engine::TerrainLayer>(8));
    return data;
}

void BM_Reference(benchmark::State& state) {
    const SurfaceLayers layers = benchLayers();
    const Water water;
    auto data = benchTerrain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Returns a new vector each time, whereas the fast benchmarks paint into one map they
        // keep.
        std::vector<float> map = computeAlphaMapReference(layers, water, *data);
        benchmark::DoNotOptimize(map.data());
    }
}

// Passes `threads` to the painter: 1 for a single thread, 0 for all cores.
void runFast(benchmark::State& state, int threads) {
    const SurfaceLayers layers = benchLayers();
    const Water water;
    auto data = benchTerrain(static_cast<int>(state.range(0)));
    AlphaPainter painter(threads);
    std::vector<float> map;
    // The untimed first paint meets a new terrain, so the timed loop sees only repaints of one
    // already painted.
    painter.paint(layers, water, *data, map);
    for (auto _ : state) {
        painter.paint(layers, water, *data, map);
        benchmark::DoNotOptimize(map.data());
    }
    // Reports the count the painter settled on, which tells what a request of 0 came to.
    state.counters["threads"] = painter.threadCount();
}

void BM_FastNewTerrain(benchmark::State& state) {
    const SurfaceLayers layers = benchLayers();
    const Water water;
    auto data = benchTerrain(static_cast<int>(state.range(0)));
    AlphaPainter painter;
    std::vector<float> map;
    painter.paint(layers, water, *data, map);
    for (auto _ : state) {
        // Same heights, but a change as far as the painter can tell.
        data->setSize(data->size());
        painter.paint(layers, water, *data, map);
        benchmark::DoNotOptimize(map.data());
    }
    state.counters["threads"] = painter.threadCount();
}

void BM_FastSingle(benchmark::State& state) {
    runFast(state, 1);
}
void BM_FastParallel(benchmark::State& state) {
    runFast(state, 0);
}

// Wall time is needed because the default CPU time covers the main thread only and would miss the
// painter's workers. UseRealTime also appends "/real_time" to the name, which the summary looks
// up.
BENCHMARK(BM_Reference)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FastSingle)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FastParallel)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Shown in the table only; the summary has no column for it.
BENCHMARK(BM_FastNewTerrain)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The console table, plus the times kept for the speed-up summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Leaves out the mean, median and similar rows that repetitions add. The time is in
            // the benchmark's own unit, milliseconds here.
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                ms_[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        std::printf("\nspeed-up over the reference (same run, %d CPUs to run on)\n",
                    engine::availableCpus());
        std::printf("%-8s %12s %12s %12s %10s %10s\n", "N", "reference", "fast 1", "fast all",
                    "x 1 thr", "x all");
        for (const char* n : {"256", "512", "1024"}) {
            const auto ref = ms_.find(std::string("BM_Reference/") + n + "/real_time");
            const auto one = ms_.find(std::string("BM_FastSingle/") + n + "/real_time");
            const auto all = ms_.find(std::string("BM_FastParallel/") + n + "/real_time");
            // A size lacking any of its three times, through a filter or an error, gets no row.
            if (ref == ms_.end() || one == ms_.end() || all == ms_.end()) {
                continue;
            }
            // Ratios are reference over fast: 40 ms against 8 ms prints 5.0x.
            std::printf("%-8s %9.2f ms %9.2f ms %9.2f ms %9.1fx %9.1fx\n", n, ref->second,
                        one->second, all->second, ref->second / one->second,
                        ref->second / all->second);
        }
    }

private:
    std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}

// The ghost's share of a frame: recording the shown vehicle and playing a ghost back, each with
// the allocations it makes, and the size of a 3-minute ghost. Goals: <= 5 us and 0 allocations
// per frame each, <= 64 KB for 3 minutes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/driving/ghost_file.h"
#include "game/driving/ghost_model.h"
#include "game/driving/ghost_track.h"

namespace {

// Replaces the global operator new and delete with counting versions, so a benchmark learns how
// many allocations a stretch of code makes from the difference of two readings. recordFrame and
// playFrame move a small four-wheeled car along the made-up path of poseAt and leave their totals
// in figures(), where Reporter adds the time per frame. main runs them first, then encodes a
// 3-minute run and prints the figures beside their goals.
std::atomic<long long> allocations{0};

}  // namespace

// GCC takes the counting new's malloc, inlined, for a mismatch with the delete's free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    // Relaxed order is enough, since only the count matters and no other data is published through
    // it.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may pick this sized form for a delete, so it too has to pair with malloc.
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using engine::GameObject;
using engine::Vector3;

// Shared by the benchmarks, Reporter and main. Reading a name that was not stored gives 0, so a
// benchmark left out by a filter prints 0.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

// A vehicle root with four wheels on a body, as the vehicle prefabs have them.
struct Car {
    GameObject* root = nullptr;
    game::GhostWheels wheels;

    explicit Car(const char* name) {
        root = GameObject::create(name);
        GameObject* body = GameObject::create("Body", &root->transform());
        const float x[4] = {-0.8f, 0.8f, -0.8f, 0.8f};
        const float z[4] = {1.3f, 1.3f, -1.3f, -1.3f};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::create("Wheel", &body->transform());
            w->transform().setLocalPosition(Vector3(x[i], 0.4f, z[i]));
            wheels.add({w, engine::Quaternion(1, 0, 0, 0), i < 2});
        }
    }
};

// A smooth drive with t in seconds: at t = 10 the position is about (252, 50, 250) and both spins
// are 700. The spins grow without wrapping.
game::GhostSample poseAt(double t) {
    game::GhostSample s;
    const auto f = static_cast<float>(t);
    s.position = Vector3(std::sin(f * 0.1f) * 300.0f, 40.0f + f, f * 25.0f);
    s.rotation = glm::angleAxis(f * 0.3f, Vector3(0.0f, 1.0f, 0.0f));
    s.steer = std::sin(f) * 0.5f;
    s.frontSpin = f * 70.0f;
    s.rearSpin = f * 70.0f;
    return s;
}

// One frame of recording: read the live vehicle's pose and wheels, unwrap the roll, sample.
void recordFrame(benchmark::State& state) {
    // Declared before the car, so it is there when the objects are created and is destroyed last.
    engine::Engine eng;
    Car car("Car");
    game::GhostRecorder recorder;
    game::AngleUnwrap front;
    game::AngleUnwrap rear;
    double t = 0.0;
    long long before = 0;
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const game::GhostSample live = poseAt(t);
        car.root->transform().setPositionAndRotation(live.position, live.rotation);
        car.wheels.apply(*car.root, live);
        // Restarts the recording two samples short of the cap, with the clock stopped and before
        // the allocation count is read, so the restart enters neither figure.
        if (recorder.samples().size() + 2 >= game::kGhostMaxSamples) {
            recorder.clear();
            t = 0.0;
        }
        before = allocations.load();
        state.ResumeTiming();

        game::GhostSample pose;
        pose.position = car.root->transform().position();
        pose.rotation = car.root->transform().rotation();
        car.wheels.read(*car.root, pose);
        pose.frontSpin = front.next(pose.frontSpin);
        pose.rearSpin = rear.next(pose.rearSpin);
        recorder.add(t, pose);

        state.PauseTiming();
        // The right side of += is evaluated first, so the allocation for this key string falls
        // outside the difference.
        figures()["record_allocations"] += static_cast<double>(allocations.load() - before);
        ++frames;
        t += 1.0 / 60.0;
        state.ResumeTiming();
    }
    figures()["record_frames"] = static_cast<double>(frames);
}
// Stays at the default time unit, nanoseconds, which Reporter's factor relies on; the function's
// name becomes the key "recordFrame_us" that main reads.
BENCHMARK(recordFrame);

// One frame of playback: the pose at the run's time and the copy's root and wheels set to it.
void playFrame(benchmark::State& state) {
    engine::Engine eng;
    Car ghost("Ghost");
    std::vector<game::GhostSample> samples;
    // 3600 samples, 20 a second, cover 0 to 179.95 s. They are built before the allocation count
    // is read.
    for (int i = 0; i < 3 * 60 * 20; ++i) {
        samples.push_back(poseAt(i / 20.0));
    }
    double t = 0.0;
    const long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        const game::GhostSample pose = game::ghostPoseAt(samples, t);
        ghost.root->transform().setPositionAndRotation(pose.position, pose.rotation);
        ghost.wheels.apply(*ghost.root, pose);
        benchmark::DoNotOptimize(ghost.root->transform().position());
        // Steps at 60 Hz, three frames to a sample interval, and wraps just past 170 s, so the
        // time never leaves the sampled span.
        t = t > 170.0 ? 0.0 : t + 1.0 / 60.0;
        ++frames;
    }
    figures()["play_allocations"] = static_cast<double>(allocations.load() - before);
    figures()["play_frames"] = static_cast<double>(frames);
}
BENCHMARK(playFrame);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Runs that failed or did no iterations store no time.
            if (!run.error_occurred && run.iterations > 0) {
                figures()[run.run_name.function_name + "_us"] =
                    run.GetAdjustedCPUTime() * 1e-3;  // reported in ns
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printFigure(const char* what, double value, const char* goal) {
    std::printf("%-48s %12.4g  (goal %s)\n", what, value, goal);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    game::GhostRun run;
    run.level = 1;
    run.vehicle = 1;
    run.timeMs = 180'000;
    for (int i = 0; i < 3 * 60 * 20; ++i) {
        run.samples.push_back(poseAt(i / 20.0));
    }
    // The goal of 65536 bytes leaves about 18.2 bytes for each of the 3600 samples.
    const double bytes = static_cast<double>(game::encodeGhost(run).size());
    auto& f = figures();
    // About 16667 us, so the two 5 us goals together make 10 / 16667, the 0.0006 below.
    const double frameUs = 1e6 / 60.0;
    printFigure("recording, us per frame", f["recordFrame_us"], "<= 5");
    printFigure("playback, us per frame", f["playFrame_us"], "<= 5");
    printFigure("recording + playback / a 60 fps frame",
                (f["recordFrame_us"] + f["playFrame_us"]) / frameUs, "<= 0.0006");
    // The floor of 1 frame avoids dividing zero by zero when the benchmark did not run.
    printFigure("recording, allocations per frame",
                f["record_allocations"] / std::max(1.0, f["record_frames"]), "0");
    printFigure("playback, allocations per frame",
                f["play_allocations"] / std::max(1.0, f["play_frames"]), "0");
    printFigure("ghost of a 3-minute run, bytes", bytes, "<= 65536");
    printFigure("ghost of a 3-minute run / 64 KB", bytes / 65536.0, "<= 1");
    return 0;
}

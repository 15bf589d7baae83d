// A steady driving frame allocates nothing on the heap: level 1 with the buggy climbing,
// accelerate held, every system of the game running on the null device.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "app/store_commit_system.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_stats.h"
#include "game/driving/game_play.h"
#include "tests/game/driving/driving_scene_fixture.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// SLOPESTER_ALLOC_STACKS=N prints where the first N counted allocations came from.
long stacksLeft = 0;

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
#if defined(__SANITIZE_ADDRESS__)
        if (stacksLeft > 0) {
            --stacksLeft;
            counting = false;
            std::fprintf(stderr, "allocation of %zu bytes:\n", size);
            __sanitizer_print_stack_trace();
            counting = true;
        }
#endif
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kWarmUpFrames = 180;
constexpr int kCountedFrames = 300;

// Where in the frame an allocation happened, in the order the engine runs them.
enum Stage : size_t {
    BetweenFrames,  // the clock, main-thread tasks, scene loading, destroys
    BeginFrame,     // input
    PhysicsStep,    // physics and the audio clock
    Scripts,        // start, update, delayed calls, routines, lateUpdate
    Cameras,        // every camera's render, nested ones included
    Render,         // the rest of the render systems: the user interface
    EndOfFrame,     // end-of-frame routines, audio mixing, the store commit
    StageCount,
};
constexpr std::array<const char*, StageCount> kStageNames = {
    "between frames",          "begin frame", "physics step", "scripts", "camera renders",
    "render (user interface)", "end of frame"};

std::array<std::atomic<long>, StageCount> byStage{};
std::atomic<size_t> stage{BetweenFrames};

void enter(Stage s) {
    const long before = allocations.exchange(0);
    byStage[stage.load()].fetch_add(before);
    stage = s;
}

// Marks where the frame is: one copy runs before every other system, one after.
class StageMark : public engine::FrameSystem {
public:
    explicit StageMark(bool first) : first_(first) {}
    void beginFrame() override {
        if (first_) {
            enter(BeginFrame);
        }
    }
    void physics(double) override { enter(first_ ? PhysicsStep : Scripts); }
    void render() override {
        if (first_) {
            enter(Render);
        } else {
            enter(EndOfFrame);
        }
    }
    void endFrame() override {
        if (!first_) {
            enter(BetweenFrames);
        }
    }

private:
    bool first_;
};

class SteadyFrame : public DrivingScene {
protected:
    // Every system the game runs, between the two marks.
    void SetUp() override {
        DrivingScene::SetUp();
        eng->removeSystem(&render);
        eng->removeSystem(&physics);
        eng->removeSystem(&input);
        for (engine::FrameSystem* s : std::initializer_list<engine::FrameSystem*>{
                 &first, &input, &physics, &audio, &render, &commit, &last}) {
            eng->addSystem(s);
        }
    }
    void TearDown() override {
        eng->removeSystem(&first);
        eng->removeSystem(&audio);
        eng->removeSystem(&commit);
        eng->removeSystem(&last);
        DrivingScene::TearDown();
    }

    StageMark first{true};
    StageMark last{false};
    engine::AudioSystem audio;
    app::StoreCommitSystem commit;
};

TEST_F(SteadyFrame, DrivingFramesAllocateNothing) {
    ASSERT_TRUE(startLevel(1, 1));
    ASSERT_TRUE(game::GamePlay::instance);
    game::GamePlay::instance->okObjective();
    engine::Input::queueKey(engine::KeyCode::UpArrow, true);
    // Into the climb, past the first uploads, the shadow and reflection targets, the finer
    // terrain meshes near the start and every list's growth.
    frames(kWarmUpFrames);

    if (const char* n = std::getenv("SLOPESTER_ALLOC_STACKS")) {
        stacksLeft = std::atol(n);
    }
    // Camera renders are told apart from the rest of the render step by their hooks.
    int depth = 0;
    Stage outside = Render;
    engine::Camera::onPreRender += [&](engine::Camera&) {
        if (depth++ == 0) {
            outside = static_cast<Stage>(stage.load());
            enter(Cameras);
        }
    };
    engine::Camera::onPostRender += [&](engine::Camera&) {
        if (--depth == 0) {
            enter(outside);
        }
    };
    engine::GameObject* car = game::GamePlay::instance->shownCar();
    ASSERT_NE(car, nullptr);
    const engine::Vector3 from = car->transform().position();
    for (auto& n : byStage) {
        n = 0;
    }
    allocations = 0;
    stage = BetweenFrames;
    int firstUseFrames = 0;
    long inFirstUseFrames = 0;
    counting = true;
    for (int i = 0; i < kCountedFrames; ++i) {
        std::array<long, StageCount> before{};
        for (size_t k = 0; k < StageCount; ++k) {
            before[k] = byStage[k];
        }
        frames(1);
        enter(BetweenFrames);
        if (engine::RenderStats::lastFrame().firstUses > 0) {
            // Something drawn for the first time (terrain coming into detail, a new material
            // variant, a new glyph): loading, told apart from the steady frames.
            ++firstUseFrames;
            for (size_t k = 0; k < StageCount; ++k) {
                inFirstUseFrames += byStage[k] - before[k];
                byStage[k] = before[k];
            }
        }
    }
    counting = false;
    engine::Camera::onPreRender.clear();
    engine::Camera::onPostRender.clear();

    long total = 0;
    std::ostringstream where;
    for (size_t i = 0; i < StageCount; ++i) {
        total += byStage[i];
        if (byStage[i] != 0) {
            where << "\n  " << kStageNames[i] << ": " << byStage[i];
        }
    }
    EXPECT_EQ(total, 0) << "heap allocations over " << kCountedFrames - firstUseFrames
                        << " steady driving frames, by stage:" << where.str()
                        << "\n(SLOPESTER_ALLOC_STACKS=N prints the first N stacks)";
    RecordProperty("steady_frame_allocations", static_cast<int>(total));
    std::printf("%ld heap allocations over %d steady driving frames\n", total,
                kCountedFrames - firstUseFrames);
    // Most frames show nothing new.
    EXPECT_LT(firstUseFrames, kCountedFrames / 10) << inFirstUseFrames << " allocations";
    // Climbing, not parked: the frames counted are the ones a player drives.
    EXPECT_GT(glm::length(car->transform().position() - from), 10.0f);
}

}  // namespace

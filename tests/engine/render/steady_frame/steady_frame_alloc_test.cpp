// A steady driving frame's camera renders allocate nothing on the heap: level 1 with the buggy
// at the start, every system of the game running on the null device.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "game/game_play.h"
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

class SteadyFrame : public DrivingScene {};

// Counts from the outermost camera's pre-render to its post-render: culling, per-draw hooks
// (the mirror's nested camera included), the shadow pass and the draws. The rest of the frame
// (scripts, physics, the user interface) is counted and reported alongside.
TEST_F(SteadyFrame, CameraRendersOfDrivingFramesAllocateNothing) {
    ASSERT_TRUE(startLevel(1, 1));
    ASSERT_TRUE(game::GamePlay::instance);
    game::GamePlay::instance->okObjective();
    // Standing at the start: on the move the terrain builds each chunk's finer meshes the first
    // time the camera comes near, which is loading, not the steady frame.
    // Past the first uploads, the shadow and reflection targets and every list's growth.
    frames(kWarmUpFrames);

    if (const char* n = std::getenv("SLOPESTER_ALLOC_STACKS")) {
        stacksLeft = std::atol(n);
    }
    int depth = 0;
    long inCameras = 0;
    long atStart = 0;
    engine::Subscription pre = engine::Camera::onPreRender.subscribe([&](engine::Camera&) {
        if (depth++ == 0) {
            atStart = allocations.load();
            counting = true;
        }
    });
    engine::Subscription post = engine::Camera::onPostRender.subscribe([&](engine::Camera&) {
        if (--depth == 0) {
            counting = false;
            inCameras += allocations.load() - atStart;
        }
    });
    frames(kCountedFrames);
    pre.reset();
    post.reset();
    EXPECT_EQ(inCameras, 0) << "heap allocations in the camera renders of " << kCountedFrames
                            << " driving frames";

    stacksLeft = 0;
    allocations = 0;
    counting = true;
    frames(kCountedFrames);
    counting = false;
    RecordProperty("whole_frame_allocations", static_cast<int>(allocations.load()));
    std::printf("whole frames: %ld heap allocations over %d frames\n", allocations.load(),
                kCountedFrames);
}

}  // namespace

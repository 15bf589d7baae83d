/*
 * Tests when coroutines attached to a component resume, and when they are ended and freed.
 * Routines write notes with the current frame number into the same trace as the probe hooks, which
 * fixes their place within a frame. Whether a routine's frame was freed is seen from objects
 * living inside it: a local whose destructor writes a note, or a shared pointer whose use count
 * drops.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;

using RoutineTest = CoreTest;

std::string frameText() {
    return std::to_string(Time::frameCount());
}

// Marks the start of each frame and the render phase in the trace.
class FrameMarks : public FrameSystem {
public:
    void beginFrame() override { note("frame " + frameText()); }
    void render() override { note("render"); }
};

// Notes when the routine's frame is freed.
struct FreedNote {
    FreedNote() = default;
    // Without copies, one note stands for exactly one freed routine.
    FreedNote(const FreedNote&) = delete;
    FreedNote& operator=(const FreedNote&) = delete;
    ~FreedNote() { note("r.freed"); }
};

// Something a routine can wait for, finished by the test.
class ManualOp : public AsyncOperation {
public:
    bool done = false;
    bool isDone() const override { return done; }
    float progress() const override { return done ? 1.0f : 0.0f; }
};

// Holds when the promise accepts a handle of type T, with its constness and value category, and
// turns it into a WaitAwaiter. Nothing is executed; only the overload choice is tested.
template <class T>
concept AwaitedAsOperation = requires(Routine::promise_type& p, T&& op) {
    { p.await_transform(std::forward<T>(op)) } -> std::same_as<detail::WaitAwaiter>;
};

Routine eachWait() {
    note("r.begin@" + frameText());
    // Resumes after the updates of the following frame and before its late updates.
    co_await nextFrame();
    note("r.nextFrame@" + frameText());
    // Resumes in the same frame, once rendering is over.
    co_await endOfFrame();
    note("r.endOfFrame@" + frameText());
    co_await waitSeconds(0.04);
    note("r.seconds@" + frameText());
}

TEST_F(RoutineTest, EachWaitResumesAtItsPointOfTheFrame) {
    FrameMarks marks;
    eng.addSystem(&marks);
    Probe* a = spawn("A");
    a->whenUpdated = [](Probe& self) {
        self.whenUpdated = nullptr;
        // The routine runs at once up to its first wait, so "r.begin@1" lands inside A's update.
        self.startRoutine(eachWait());
    };
    trace().clear();
    frames(5);
    // The engine was given a pointer to a local, which has to be taken out before the local goes
    // out of scope.
    eng.removeSystem(&marks);
    // 0.04 s after the end of frame 2 (t = 0.033) is t = 0.073, reached in frame 5 (t = 0.083).
    EXPECT_THAT(trace(),
                ElementsAre("frame 1", "A.start", "A.update", "r.begin@1", "A.lateUpdate", "render",
                            "frame 2", "A.update", "r.nextFrame@2", "A.lateUpdate", "render",
                            "r.endOfFrame@2",                                 //
                            "frame 3", "A.update", "A.lateUpdate", "render",  //
                            "frame 4", "A.update", "A.lateUpdate", "render",  //
                            "frame 5", "A.update", "r.seconds@5", "A.lateUpdate", "render"));
    EXPECT_EQ(a->routineCount(), 0u);
}

// The parameter is a copy that lives as long as the routine. Being const, it is awaited as a const
// lvalue, the form asserted in the test below.
Routine awaitOperation(const std::shared_ptr<ManualOp> op) {
    co_await op;
    note("r.done@" + frameText());
}

TEST_F(RoutineTest, AwaitingAnOperationResumesInTheFrameAfterItIsDone) {
    static_assert(AwaitedAsOperation<const std::shared_ptr<ManualOp>&>);
    auto op = std::make_shared<ManualOp>();
    Probe* p = spawn("P");
    p->startRoutine(awaitOperation(op));
    frames(3);
    EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("r.done@3")));
    // Set between frames 3 and 4, so frame 4 is the first that can see it.
    op->done = true;
    frames(2);
    EXPECT_THAT(trace(), ::testing::Contains("r.done@4"));
    EXPECT_EQ(p->routineCount(), 0u);
}

TEST_F(RoutineTest, AnyOperationHandleCanBeAwaited) {
    EXPECT_TRUE((AwaitedAsOperation<std::shared_ptr<ManualOp>&>));
    EXPECT_TRUE((AwaitedAsOperation<std::shared_ptr<ManualOp>>));
    EXPECT_TRUE((AwaitedAsOperation<std::shared_ptr<SceneLoad>>));
}

Routine tickForever(int* ticks) {
    // The loop never ends by itself, so this destructor runs only when the suspended routine is
    // destroyed.
    FreedNote freed;
    for (;;) {
        ++*ticks;
        co_await nextFrame();
    }
}

TEST_F(RoutineTest, RoutineEndsWithItsComponentOrItsObjectsDeactivation) {
    struct Case {
        const char* name;
        std::function<void(Probe&)> end;
        // Plain destroy takes effect later, so its cases are checked only after one more frame.
        bool atOnce;  // freed before the next frame
    };
    const Case cases[] = {
        {"component destroyed", [](Probe& p) { destroy(&p); }, false},
        {"component destroyed at once", [](Probe& p) { destroyImmediate(&p); }, true},
        {"object destroyed", [](Probe& p) { destroy(&p.gameObject()); }, false},
        {"object deactivated", [](Probe& p) { p.gameObject().setActive(false); }, true},
        {"parent deactivated",
         [](Probe& p) { p.transform().parent()->gameObject().setActive(false); }, true},
        {"stopAllRoutines", [](Probe& p) { p.stopAllRoutines(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace().clear();
        GameObject* root = GameObject::create("Root");
        Probe* p = spawn("P", &root->transform());
        // Some cases destroy the probe and others only stop it; the ref tells which before it is
        // used again.
        Ref<Probe> alive(p);
        int ticks = 0;
        p->startRoutine(tickForever(&ticks));
        p->startRoutine(tickForever(&ticks));
        frames(2);
        // Two routines tick once on starting and once in each of two frames: 2 * 3 = 6.
        EXPECT_EQ(ticks, 6);
        c.end(*p);
        if (c.atOnce) {
            EXPECT_EQ(std::count(trace().begin(), trace().end(), "r.freed"), 2);
        }
        frames(1);
        const int ticksAtEnd = ticks;
        // With a deferred destroy both routines may still tick once more, giving at most 8.
        EXPECT_LE(ticksAtEnd, 8);
        EXPECT_EQ(std::count(trace().begin(), trace().end(), "r.freed"), 2);
        if (alive) {
            EXPECT_EQ(alive->routineCount(), 0u);
        }
        // Undoes a deactivation, to show that switching back on does not revive the ended
        // routines.
        root->setActive(true);
        if (alive) {
            alive->gameObject().setActive(true);
        }
        frames(3);
        EXPECT_EQ(ticks, ticksAtEnd) << "an ended routine came back";
        destroyImmediate(root);
    }
}

Routine noteBody(std::shared_ptr<int> token) {
    ++*token;
    note("r.body");
    co_await nextFrame();
}

TEST_F(RoutineTest, StartingARoutineOnAnInactiveObjectIsAnError) {
    struct Case {
        const char* name;
        bool parentInactive;
    };
    for (const Case& c : {Case{"own object inactive", false}, Case{"parent inactive", true}}) {
        SCOPED_TRACE(c.name);
        trace().clear();
        // The error is counted per case, so the one from the previous case has to go first.
        Log::clearCapture();
        GameObject* root = GameObject::create("Root");
        Probe* p = spawn("P", &root->transform());
        (c.parentInactive ? root : &p->gameObject())->setActive(false);
        auto token = std::make_shared<int>(0);
        p->startRoutine(noteBody(token));
        EXPECT_EQ(engineErrors("routine of Probe on \"P\" not started"), 1u);
        EXPECT_EQ(p->routineCount(), 0u);
        EXPECT_THAT(trace(), ::testing::Not(::testing::Contains("r.body")));
        // The routine holds its own copy of the token, so a count of 1 means that copy is gone,
        // even though the body never ran.
        EXPECT_EQ(token.use_count(), 1) << "the routine's frame was not freed";
        destroyImmediate(root);
    }
}

}  // namespace
}  // namespace engine::core_test

/*
 * Checks the order in which an Event calls its handlers, how a Subscription handle keeps a handler
 * alive, and when tasks posted to the main thread run. The first tests use bare events and collect
 * the calls in a local list; they change or destroy the event from inside a raise, where mistakes
 * in iteration would show. The later ones run on a full engine, with components that hold their
 * handle as a member and with a worker thread, and read the shared trace.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core_test_support.h"
#include "engine/core/event.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, HandlersRunInOrderAndChangesDuringARaiseAreSafe) {
    Event<int> e;
    std::vector<std::string> calls;
    // Raising an event that has no handlers does nothing.
    e.raise(1);

    // The handlers capture these handles by reference, so they are declared before the handlers
    // that use them.
    Subscription second;
    Subscription self;
    Subscription late;
    const auto first = e.subscribe([&](int v) { calls.push_back("first " + std::to_string(v)); });
    self = e.subscribe([&](int v) {
        calls.push_back("self-removing " + std::to_string(v));
        // Ends its own subscription while it is running; the handlers after it must still be
        // reached.
        self.reset();
    });
    const auto remover = e.subscribe([&](int v) {
        calls.push_back("remover " + std::to_string(v));
        // The handler that second stands for comes later in the list, so it is removed before its
        // turn and must be skipped in this same raise.
        second.reset();
        // Without this check the second raise would subscribe again and replace the handle in
        // late.
        if (v == 1) {
            late = e.subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
        }
    });
    second = e.subscribe([&](int v) { calls.push_back("removed " + std::to_string(v)); });
    const auto last = e.subscribe([&](int v) { calls.push_back("last " + std::to_string(v)); });

    e.raise(1);
    e.raise(2);
    // A handler added during a raise waits for the next one: "late" is missing for 1 and comes
    // last for 2.
    EXPECT_THAT(calls, ElementsAre("first 1", "self-removing 1", "remover 1", "last 1",  //
                                   "first 2", "remover 2", "last 2", "late 2"));
    // Left are first, remover, last and late.
    EXPECT_EQ(e.size(), 4u);
}

TEST(EventTest, AHandlerRunsExactlyAsLongAsItsHandle) {
    struct Case {
        const char* name;
        std::function<void(Event<>&, Subscription&, Subscription&)> act;
        // Counts calls of the first handler alone; a handler that a case subscribes itself does
        // not add to it.
        int calls;
        size_t handlersWhileHeld;
        size_t handlersAfter;  // once the first handle is gone
    };
    const std::vector<Case> cases = {
        {"kept", [](Event<>&, Subscription&, Subscription&) {}, 1, 1, 0},
        {"reset", [](Event<>&, Subscription& h, Subscription&) { h.reset(); }, 0, 0, 0},
        {"moved on", [](Event<>&, Subscription& h, Subscription& other) { other = std::move(h); },
         1, 1, 1},
        {"moved on, then the new owner ends",
         [](Event<>&, Subscription& h, Subscription& other) {
             other = std::move(h);
             other.reset();
         },
         0, 0, 0},
        {"another handle moved over it",
         [](Event<>& e, Subscription& h, Subscription&) { h = e.subscribe([] {}); }, 0, 1, 0},
        {"the event cleared", [](Event<>& e, Subscription&, Subscription&) { e.clear(); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Event<> e;
        int calls = 0;
        // Lives outside the inner block, so a handler moved into it survives the end of h.
        Subscription other;
        {
            Subscription h = e.subscribe([&] { ++calls; });
            c.act(e, h, other);
            e.raise();
            EXPECT_EQ(e.size(), c.handlersWhileHeld);
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(e.size(), c.handlersAfter);
        // Just the plain "moved on" case leaves a handler behind, and then other is the handle
        // that holds it.
        EXPECT_EQ(other.active(), c.handlersAfter == 1);
    }
}

TEST(EventTest, HandlesOutliveTheirEventAndAnEventMayDieInsideItsOwnRaise) {
    Subscription outliving;
    {
        Event<> e;
        outliving = e.subscribe([] {});
        EXPECT_TRUE(outliving.active());
    }
    EXPECT_FALSE(outliving.active());
    // Ending a handle whose event is gone must do nothing rather than reach into the dead event.
    outliving.reset();

    // A handler that destroys the event: the rest of that raise is skipped, their handles stay
    // safe to end afterwards.
    auto e = std::make_unique<Event<>>();
    std::vector<std::string> calls;
    std::vector<Subscription> handles;
    handles.push_back(e->subscribe([&] { calls.push_back("first"); }));
    // Captures the owning pointer by reference, so the reset destroys the event while its raise is
    // still on the call stack.
    handles.push_back(e->subscribe([&] {
        calls.push_back("destroyer");
        e.reset();
    }));
    handles.push_back(e->subscribe([&] { calls.push_back("after"); }));
    e->raise();
    EXPECT_THAT(calls, ElementsAre("first", "destroyer"));
    for (const Subscription& h : handles) {
        EXPECT_FALSE(h.active());
    }
    handles.clear();
}

// A component that hears a test event while it lives.
class Listener : public Script {
    ENGINE_COMPONENT(Listener)
public:
    std::function<void(Listener&)> whenHeard;
    void listen(Event<>& e) {
        // The lambda keeps a raw this. That works because the handle is a member and ends together
        // with the component; a handle stored elsewhere could call into a destroyed one. Listening
        // again replaces the earlier subscription.
        heard_ = e.subscribe([this] {
            note(gameObject().name() + ".heard");
            if (whenHeard) {
                whenHeard(*this);
            }
        });
    }

private:
    Subscription heard_;
};

using SubscriptionTest = CoreTest;

TEST_F(SubscriptionTest, ADestroyedComponentsHandlerNeverRuns) {
    Event<> e;
    Listener* a = spawn<Listener>("A");
    Listener* b = spawn<Listener>("B");
    Listener* c = spawn<Listener>("C");
    for (Listener* l : {a, b, c}) {
        l->listen(e);
    }
    frames(1);

    // Destroyed in the frame before the raise.
    destroy(&a->gameObject());
    frames(1);
    trace().clear();
    e.raise();
    EXPECT_THAT(trace(), ElementsAre("B.heard", "C.heard"));
    EXPECT_EQ(e.size(), 2u);

    // Destroyed during the raise, by an earlier handler and by its own.
    b->whenHeard = [c](Listener& self) {
        destroyImmediate(&c->gameObject());
        destroyImmediate(&self.gameObject());
    };
    trace().clear();
    e.raise();
    // The second raise finds no handler left, so the trace still holds a single entry.
    e.raise();
    EXPECT_THAT(trace(), ElementsAre("B.heard"));
    EXPECT_TRUE(e.empty());
}

using MainThreadTest = CoreTest;

TEST_F(MainThreadTest, TaskPostedFromAnotherThreadRunsAtTheStartOfTheNextFrame) {
    spawn("A");
    frames(1);
    trace().clear();

    const std::thread::id mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    int64_t ranInFrame = -1;
    std::thread worker([&] {
        MainThread::post([&] {
            ranOn = std::this_thread::get_id();
            ranInFrame = Time::frameCount();
            note("task");
            MainThread::post([] { note("task posted by a task"); });
        });
    });
    // After the join the task is certainly queued, and the empty trace shows that posting alone
    // does not run it.
    worker.join();
    EXPECT_THAT(trace(), ::testing::IsEmpty());

    frames(2);
    EXPECT_EQ(ranOn, mainId);
    // One frame ran before the post, so the next is number 2; the count has already moved on when
    // tasks run.
    EXPECT_EQ(ranInFrame, 2);
    // A task posted by a running task waits for the following frame, so one that keeps posting
    // itself cannot hold up a frame.
    EXPECT_THAT(trace(), ElementsAre("task", "A.update", "A.lateUpdate", "task posted by a task",
                                     "A.update", "A.lateUpdate"));
}

}  // namespace
}  // namespace engine::core_test

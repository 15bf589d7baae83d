/*
 * Pins two rules of hand-over: what an Event does when its handlers subscribe or unsubscribe
 * during a raise, and when work posted to MainThread from another thread runs. Both tests record
 * strings in the order things happen and compare the whole sequence, so a wrong order fails just
 * as a lost call does.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core_test_support.h"
#include "engine/core/event.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, HandlersRunInOrderAndChangesDuringARaiseAreSafe) {
    Event<int> e;
    std::vector<std::string> calls;
    e.raise(1);

    // Declared ahead of the lambdas, which capture them by reference and read them only during a
    // raise, after subscribe has returned the real ids.
    Event<int>::Id second = 0;
    Event<int>::Id self = 0;
    e.subscribe([&](int v) { calls.push_back("first " + std::to_string(v)); });
    self = e.subscribe([&](int v) {
        calls.push_back("self-removing " + std::to_string(v));
        e.unsubscribe(self);
    });
    e.subscribe([&](int v) {
        calls.push_back("remover " + std::to_string(v));
        e.unsubscribe(second);
        if (v == 1) {
            e.subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
        }
    });
    second = e.subscribe([&](int v) { calls.push_back("removed " + std::to_string(v)); });
    e.subscribe([&](int v) { calls.push_back("last " + std::to_string(v)); });

    e.raise(1);
    e.raise(2);
    // In the first raise "removed" is dropped by a handler ahead of it and never runs, while
    // "late" has to wait for the second raise.
    EXPECT_THAT(calls, ElementsAre("first 1", "self-removing 1", "remover 1", "last 1",  //
                                   "first 2", "remover 2", "last 2", "late 2"));
    // Five handlers plus "late", less the self-removing and the removed one, leaves four.
    EXPECT_EQ(e.size(), 4u);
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
    worker.join();
    EXPECT_THAT(trace(), ::testing::IsEmpty());

    frames(2);
    EXPECT_EQ(ranOn, mainId);
    // Frame 1 ran before the post, so the task runs in frame 2 and the one it posts waits for
    // frame 3.
    EXPECT_EQ(ranInFrame, 2);
    EXPECT_THAT(trace(), ElementsAre("task", "A.update", "A.lateUpdate", "task posted by a task",
                                     "A.update", "A.lateUpdate"));
}

}  // namespace
}  // namespace engine::core_test

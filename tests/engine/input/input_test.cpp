/*
 * Drives input by queueing raw events and stepping frames by hand. A queued event takes effect at
 * the next Input::beginFrame, which also ends the down and up edges of the frame before, so the
 * tests alternate queue, beginFrame and check. Input is reached through static calls, and the
 * Engine held by the fixture gives each test its own start. The key name table is tested without
 * an engine.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;

class InputTest : public ::testing::Test {
protected:
    // Never used by name: being alive for the length of the test is its whole job.
    engine::Engine eng;
};

TEST_F(InputTest, EdgesHoldForExactlyOneFrame) {
    Input::queueKey(KeyCode::UpArrow, true);
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyDown(KeyCode::UpArrow));
    EXPECT_TRUE(Input::getKey(KeyCode::UpArrow));
    // A frame without events drops the down edge but keeps the key held, so held state is carried
    // forward and not rebuilt from the queue.
    Input::beginFrame();
    EXPECT_FALSE(Input::getKeyDown(KeyCode::UpArrow));
    EXPECT_TRUE(Input::getKey(KeyCode::UpArrow));
    Input::queueKey(KeyCode::UpArrow, false);
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyUp(KeyCode::UpArrow));
    EXPECT_FALSE(Input::getKey(KeyCode::UpArrow));
    Input::beginFrame();
    EXPECT_FALSE(Input::getKeyUp(KeyCode::UpArrow));
}

TEST_F(InputTest, APressIsTakenOnceInItsFrameOnly) {
    EXPECT_FALSE(Input::takeKeyDown(KeyCode::Escape)) << "nothing pressed";
    Input::queueKey(KeyCode::Escape, true);
    Input::beginFrame();
    EXPECT_TRUE(Input::takeKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::takeKeyDown(KeyCode::Escape)) << "a second listener gets nothing";
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape)) << "taking leaves the edge readable";
    Input::beginFrame();
    EXPECT_FALSE(Input::takeKeyDown(KeyCode::Escape)) << "held is not a new press";
    // The key has to come up first. A press counts as new when it follows a release, and each of
    // the two gets its own frame here.
    Input::queueKey(KeyCode::Escape, false);
    Input::beginFrame();
    Input::queueKey(KeyCode::Escape, true);
    Input::beginFrame();
    EXPECT_TRUE(Input::takeKeyDown(KeyCode::Escape)) << "the next press";
}

TEST_F(InputTest, APressWithinOneFrameStillShowsBothEdges) {
    // The button is up again by the time the frame begins, yet both edges must be reported or a
    // quick click would be lost. The position is that of the later event.
    Input::queueMouseButton(0, true, {10, 20});
    Input::queueMouseButton(0, false, {12, 22});
    Input::beginFrame();
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector2(12, 22));
    EXPECT_FALSE(Input::getMouseButton(7));
}

TEST_F(InputTest, TouchesMoveThroughTheirPhasesAndLeaveAfterEnding) {
    // 3 is the finger's id, while getTouch takes an index into the current touches, which is why
    // the checks read index 0.
    Input::queueTouch(3, TouchPhase::Began, {100, 100});
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    Input::queueTouch(3, TouchPhase::Moved, {110, 95});
    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the last position: 110 - 100 = 10 and 95 - 100 = -5.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, engine::Vector2(10, -5));
    // With no event for the finger it stays listed, turns Stationary and its delta falls back to
    // zero.
    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, engine::Vector2(0, 0));
    Input::queueTouch(3, TouchPhase::Ended, {110, 95});
    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    // An ended touch stays readable for one frame, so that game code can see the end, and is
    // dropped on the next.
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(KeyNames, ScriptNamesMapToKeys) {
    struct Case {
        const char* name;
        KeyCode key;
    };
    // Several names may lead to one key, as "Escape" and "back" do, and letters are found in lower
    // as well as upper case.
    const Case cases[] = {{"Escape", KeyCode::Escape}, {"back", KeyCode::Escape},
                          {"Space", KeyCode::Space},   {"Enter", KeyCode::Return},
                          {"Up", KeyCode::UpArrow},    {"w", KeyCode::W},
                          {"D", KeyCode::D},           {"7", KeyCode::Alpha7}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine::keyFromName(c.name), c.key) << c.name;
    }
    EXPECT_FALSE(engine::keyFromName("Hyper").has_value());
    EXPECT_FALSE(engine::keyFromName("").has_value());
}

}  // namespace

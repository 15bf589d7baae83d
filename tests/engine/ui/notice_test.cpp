/*
 * Checks that a notice can be read by a script, lets taps through to the UI beneath, runs out
 * while game time is stopped, and gives way to a newer one. The tests show a notice, run frames,
 * then inspect the world by object name or path.
 */
#include <gtest/gtest.h>

#include "app/script.h"
#include "app/script_player.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/notice.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

using Status = app::ScriptPlayer::Status;

class NoticeTest : public UiTest {
protected:
    static int shownCount() {
        int n = 0;
        World::current().visitAll(true, [&n](GameObject& go) {
            n += go.name() == Notice::kObjectName ? 1 : 0;
            return true;
        });
        return n;
    }
};

TEST_F(NoticeTest, ScriptsReadItAndTapsGoThroughToTheScreenBeneath) {
    GameObject* canvas = makeCanvas();
    GameObject* backdrop = GameObject::create("Backdrop", &canvas->transform());
    backdrop->addComponent<RectTransform>()->stretchToParent();
    backdrop->addComponent<Image>();
    int taps = 0;
    const auto tapped = backdrop->addComponent<Button>()->onClick.subscribe([&taps] { ++taps; });
    Notice::show("Progress can't be saved right now");
    frames();

    const app::ScriptParseResult parsed = app::parseScript(
        "expect active Notice true\n"
        "expect text /Notice/Panel/Text \"Progress can't be saved right now\"\n");
    ASSERT_EQ(parsed.error, "");
    app::ScriptPlayer player(parsed.script, ".", {});
    // The cap of five frames makes a script whose expectations are never met fail the status check
    // instead of looping forever.
    for (int i = 0; i < 5 && player.beforeFrame() == Status::Running; ++i) {
        frames();
    }
    EXPECT_EQ(player.status(), Status::Finished) << player.message();

    GameObject* panel = World::current().findIncludingInactive("/Notice/Panel");
    ASSERT_NE(panel, nullptr);
    // The tap is aimed at the notice's panel, yet the full-screen button behind it must receive
    // the click.
    tapOn(*panel);
    EXPECT_EQ(taps, 1);
}

TEST_F(NoticeTest, GoesAfterItsSecondsEvenWhenPausedAndANewOneReplacesIt) {
    // A time scale of zero shows that the countdown doesn't use scaled time. The scale is global,
    // so it is set back to 1 at the end.
    Time::setTimeScale(0.0f);
    Notice::show("first", 1.0f);
    frames(30);
    Notice::show("second", 1.0f);
    frames();
    EXPECT_EQ(shownCount(), 1);
    // This is 86 frames after "first" and 56 after "second". One second is over by 66 frames, so
    // the notice still up must be running on the second call's time.
    frames(55);
    EXPECT_EQ(shownCount(), 1);
    frames(10);
    EXPECT_EQ(shownCount(), 0);
    Time::setTimeScale(1.0f);
}

}  // namespace
}  // namespace engine::ui_test

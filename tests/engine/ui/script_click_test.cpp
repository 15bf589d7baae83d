/*
 * Drives the script player's click command against a small canvas, checking both the taps that
 * land and the reasons given for those that cannot. The fixture builds a fresh scene per test,
 * runScript parses a script and alternates the player with engine frames, and the tests judge the
 * returned status and message together with what Counter recorded. Both tests run several cases in
 * one scene, so state left by one case has to be undone before the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/script.h"
#include "app/script_player.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Status = app::ScriptPlayer::Status;

// A menu with a Play button bound to Counter.Add(3), and what scripts do with it.
class ScriptClickTest : public UiTest {
protected:
    ScriptClickTest() {
        canvas = makeCanvas();
        // The menu object has to exist under the canvas before the binding below names it as
        // /Canvas/Menu.
        menu = GameObject::create("Menu", &canvas->transform())->addComponent<Counter>();
        Image* face = imageAt("Play", canvas, {0, 0}, {200, 80});
        play = face->gameObject().addComponent<Button>();
        set(*play, "onClick",
            nlohmann::json::array(
                {{{"target", "/Canvas/Menu"}, {"type", "Counter"}, {"op", "Add"}, {"arg", 3}}}));
        // The button goes with this fixture's scene.
        play->onClick.subscribeForever([this] { ++menu->clicks; });
        imageAt("Title", canvas, {0, 250}, {400, 80})->gameObject().addComponent<Text>();
    }

    struct Run {
        Status status;
        std::string message;
    };
    Run runScript(const std::string& text) {
        app::ScriptParseResult parsed = app::parseScript(text);
        EXPECT_EQ(parsed.error, "");
        app::ScriptPlayer player(parsed.script, ".", {});
        // The player acts first and a frame follows, so queued input is handled before the next
        // step. After 20 rounds the loop gives up and the status returned is still Running, which
        // fails the caller's check instead of hanging the test.
        for (int i = 0; i < 20 && player.beforeFrame() == Status::Running; ++i) {
            frames();
        }
        return {player.status(), player.message()};
    }

    GameObject* canvas;
    Counter* menu;
    Button* play;
};

TEST_F(ScriptClickTest, ClickTapsTheControlAndWaitsForIt) {
    for (const char* name : {"Play", "/Canvas/Play", "op:Counter.Add(3)"}) {
        SCOPED_TRACE(name);
        // Both records pile up over the loop. Without the reset the second name would see two 3s
        // in added and a click count of 2.
        menu->added.clear();
        menu->clicks = 0;
        // The next line runs once the release has been handled.
        const Run run =
            runScript(std::string("click ") + name + "\nexpect field Counter.clicks 1\n");
        EXPECT_EQ(run.status, Status::Finished) << run.message;
        EXPECT_THAT(menu->added, ElementsAre(3));
    }
}

TEST_F(ScriptClickTest, ClicksThatCannotHappenNameTheLineAndTheReason) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* script;
        Status status;
        const char* message;
    };
    const Case cases[] = {
        {"covered",
         [this] {
             // Centred on their positions, Popup spans x -100 to 200 and Play x -100 to 100, so
             // the whole button lies under it.
             imageAt("Popup", canvas, {50, 0}, {300, 300});
         },
         "click Play\n", Status::ExpectationFailed, "found \"/Canvas/Popup\" covering it"},
        {"not interactable", [this] { play->setInteractable(false); }, "frames 1\nclick Play\n",
         Status::Error, "line 2: \"/Canvas/Play\" is not an active, interactable control"},
        {"inactive", [this] { play->gameObject().setActive(false); }, "click Play\n", Status::Error,
         "it is inactive"},
        {"disabled", [this] { play->setEnabled(false); }, "click Play\n", Status::Error,
         "its Button is disabled"},
        {"no control", [] {}, "click Title\n", Status::Error, "line 1: \"/Canvas/Title\" is not"},
        {"off the canvases", [this] { canvas->getComponent<Canvas>()->setEnabled(false); },
         "click Play\n", Status::Error, "on no active canvas"},
        {"unknown", [] {}, "click Nowhere\n", Status::Error, "line 1: no object named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Run run = runScript(c.script);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.message, HasSubstr(c.message));
        // The list is never cleared in this loop, so a tap that got through in an earlier case
        // would show here too.
        EXPECT_TRUE(menu->added.empty());
        play->setInteractable(true);
        play->setEnabled(true);
        play->gameObject().setActive(true);
        canvas->getComponent<Canvas>()->setEnabled(true);
        // The popup goes at once, because left in place it would cover Play in the cases that
        // follow.
        if (Transform* popup = canvas->transform().find("Popup")) {
            destroyImmediate(&popup->gameObject());
        }
    }
}

}  // namespace
}  // namespace engine::ui_test

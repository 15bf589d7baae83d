// A layout of its own for a screen held upright: the canvas's portrait reference and an object's
// portrait rectangle and label size, and the landscape ones back when the screen turns again.
#include <gtest/gtest.h>

#include "engine/ui/portrait_layout.h"
#include "engine/ui/text.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

using PortraitLayoutTest = UiTest;

TEST_F(PortraitLayoutTest, ThePortraitReferenceScalesOnlyScreensTallerThanWide) {
    auto* canvas = makeCanvas()->getComponent<Canvas>();
    EXPECT_FLOAT_EQ(canvas->scaleFactorFor(720, 1280), 0.5625f);
    canvas->portraitReferenceResolution = {720, 1280};
    EXPECT_FLOAT_EQ(canvas->scaleFactorFor(1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactorFor(2560, 1080), 1.5f);
    EXPECT_FLOAT_EQ(canvas->scaleFactorFor(720, 1280), 1.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactorFor(360, 700), 0.5f);
}

TEST_F(PortraitLayoutTest, TurningTheScreenSwapsTheLayoutAndKeepsWhatAScriptSetSince) {
    GameObject* canvas = makeCanvas();
    GameObject* label = place("Label", canvas, {0.5f, 0.5f}, {300, 0}, {400, 60});
    auto* text = label->addComponent<Text>();
    text->text = "GRIP";
    text->fontSize = 20;
    auto* portrait = label->addComponent<PortraitLayout>();
    set(*portrait, "anchoredPosition", {0, 200});
    set(*portrait, "fontSize", 24);
    auto* rect = label->getComponent<RectTransform>();
    frames();
    EXPECT_EQ(rect->anchoredPosition, Vector2(300, 0));

    Screen::setSize(720, 1280);
    frames();
    EXPECT_EQ(rect->anchoredPosition, Vector2(0, 200));
    // Fields the portrait layout leaves unset keep their landscape value.
    EXPECT_EQ(rect->sizeDelta, Vector2(400, 60));
    EXPECT_EQ(text->fontSize, 24);

    Screen::setSize(1280, 720);
    frames();
    EXPECT_EQ(rect->anchoredPosition, Vector2(300, 0));
    EXPECT_EQ(text->fontSize, 20);

    // Moved by a script in landscape: turning upright and back brings the new place back.
    rect->anchoredPosition = {-100, 0};
    Screen::setSize(720, 1280);
    frames();
    Screen::setSize(1280, 720);
    frames();
    EXPECT_EQ(rect->anchoredPosition, Vector2(-100, 0));
}

TEST_F(PortraitLayoutTest, AnObjectShownWhileUprightTakesItsPortraitLayoutAtOnce) {
    GameObject* canvas = makeCanvas();
    canvas->getComponent<Canvas>()->portraitReferenceResolution = {720, 1280};
    GameObject* button = place("Button", canvas, {0.5f, 0.5f}, {0, 0}, {200, 64});
    set(*button->addComponent<PortraitLayout>(), "sizeDelta", {200, 88});
    button->setActive(false);
    Screen::setSize(360, 700);
    frames();
    button->setActive(true);
    EXPECT_TRUE(sameRect(*uiScreenRect(*button), {130, 328, 100, 44}));
}

}  // namespace
}  // namespace engine::ui_test

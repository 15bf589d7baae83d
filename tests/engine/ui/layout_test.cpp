/*
 * Checks where UI objects land on screen, how a canvas scales with the screen's shape, and which
 * object is drawn or hit where several overlap. Expected rectangles are in screen pixels with y
 * growing downwards, worked out from a 1280 by 720 reference layout whose offsets grow upwards.
 * Drawing is observed through the colours of a captured frame's quads, so overlapping images get
 * distinct colours. Hits are expected to follow the reverse of draw order, skipping graphics that
 * take no presses.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

using LayoutTest = UiTest;

TEST_F(LayoutTest, AnchoredRectanglesFollowTheScreenFromTheReferenceLayout) {
    GameObject* canvas = makeCanvas();
    // A centred panel with an inset child, a corner badge and a bar stretched along the bottom.
    GameObject* panel = place("Panel", canvas, {0.5f, 0.5f}, {0, 0}, {400, 100});
    auto* inset = GameObject::create("Inset", &panel->transform())->addComponent<RectTransform>();
    inset->stretchToParent();
    // Takes 20 off each dimension of the stretched child, 10 on every side, so a 400 by 100 panel
    // holds a 380 by 80 inset.
    inset->sizeDelta = {-20, -20};
    GameObject* badge = place("Badge", canvas, {1, 1}, {-20, -20}, {200, 80});
    // With the pivot at the top right, the offset of -20, -20 places that corner: at the reference
    // size the right edge is at 1260, the left at 1060 and the top at 20.
    badge->getComponent<RectTransform>()->pivot = {1, 1};
    auto* bar = GameObject::create("Bar", &canvas->transform())->addComponent<RectTransform>();
    // Anchors spanning the full width make sizeDelta.x relative: 1280 - 40 = 1240 wide. The bottom
    // pivot sits 10 above the screen's lower edge, so the 60-high bar runs from y 650 to 710.
    bar->anchorMin = {0, 0};
    bar->anchorMax = {1, 0};
    bar->pivot = {0.5f, 0};
    bar->anchoredPosition = {0, 10};
    bar->sizeDelta = {-40, 60};
    // Without a RectTransform an object fills its parent.
    GameObject* plain = GameObject::create("Plain", &panel->transform());

    struct Case {
        int width, height;
        UiRect panel, inset, badge, bar;
    };
    // The scale is the smaller of width / 1280 and height / 720. At 2560 by 1080 that is min(2,
    // 1.5) = 1.5, so the canvas is about 1706.67 units wide and the bar is (1706.67 - 40) * 1.5 =
    // 2500 pixels.
    const Case cases[] = {
        // 16:9, the reference: one screen pixel per reference pixel.
        {1280,
         720,
         {440, 310, 400, 100},
         {450, 320, 380, 80},
         {1060, 20, 200, 80},
         {20, 650, 1240, 60}},
        // 4:3: the width sets the scale (0.75) so the whole 1280-wide layout stays on screen.
        {960,
         720,
         {330, 322.5f, 300, 75},
         {337.5f, 330, 285, 60},
         {795, 15, 150, 60},
         {15, 667.5f, 930, 45}},
        // 21:9: the height sets the scale (1.5); anchored parts spread to the wider edges.
        {2560,
         1080,
         {980, 465, 600, 150},
         {995, 480, 570, 120},
         {2230, 30, 300, 120},
         {30, 975, 2500, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // No frame runs after the resize, so the queries must work from the new size straight
        // away.
        Screen::setSize(c.width, c.height);
        EXPECT_TRUE(sameRect(*uiScreenRect(*panel), c.panel));
        EXPECT_TRUE(sameRect(*uiScreenRect(inset->gameObject()), c.inset));
        EXPECT_TRUE(sameRect(*uiScreenRect(*badge), c.badge));
        EXPECT_TRUE(sameRect(*uiScreenRect(bar->gameObject()), c.bar));
        EXPECT_TRUE(sameRect(*uiScreenRect(*plain), c.panel));
        // The frame's layout agrees with the one-object query.
        const UiFrame frame = UiFrame::capture();
        ASSERT_NE(frame.find(*badge), nullptr);
        EXPECT_TRUE(sameRect(frame.find(*badge)->rect, c.badge));
        EXPECT_TRUE(sameRect(frame.find(*canvas)->rect,
                             {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)}));
    }
    // An object that is under no canvas has no screen rectangle, which is reported as an empty
    // optional.
    EXPECT_FALSE(uiScreenRect(*GameObject::create("Loose")).has_value());
}

TEST_F(LayoutTest, ScaleFactorsOfEachMatchMode) {
    struct Case {
        ScreenMatchMode mode;
        float match;
        float at16x9, at4x3, at21x9;
    };
    // Against 1280 by 720, the 4:3 screen has ratios of 0.75 for width and 1 for height, and the
    // 21:9 screen 2 and 1.5. Expand takes the smaller ratio and Shrink the larger; a match of 0
    // takes the width's and 1 the height's. Halfway gives sqrt(0.75 * 1) and sqrt(2 * 1.5).
    const Case cases[] = {
        {ScreenMatchMode::Expand, 0.0f, 1.0f, 0.75f, 1.5f},
        {ScreenMatchMode::Shrink, 0.0f, 1.0f, 1.0f, 2.0f},
        {ScreenMatchMode::MatchWidthOrHeight, 1.0f, 1.0f, 1.0f, 1.5f},
        {ScreenMatchMode::MatchWidthOrHeight, 0.0f, 1.0f, 0.75f, 2.0f},
        // Blended in log space: the geometric mean of the two.
        {ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.0f, std::sqrt(0.75f), std::sqrt(3.0f)},
    };
    // The size is passed to scaleFactorFor as arguments, so one canvas serves all rows without
    // resizing the screen.
    Canvas* canvas = makeCanvas()->getComponent<Canvas>();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        canvas->screenMatchMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_FLOAT_EQ(canvas->scaleFactorFor(1280, 720), c.at16x9);
        EXPECT_FLOAT_EQ(canvas->scaleFactorFor(960, 720), c.at4x3);
        EXPECT_FLOAT_EQ(canvas->scaleFactorFor(2560, 1080), c.at21x9);
    }
}

TEST_F(LayoutTest, TopMostTargetTakesTheHitAndDrawOrderMatches) {
    // Created first, drawn last: canvases go by sorting order, then tree order.
    GameObject* top = makeCanvas("Top", 5);
    GameObject* main = makeCanvas("Main", 0);
    Image* back = imageAt("Back", main, {0, 0}, {600, 400}, {1, 0, 0, 1});
    Image* badge = imageAt("Badge", &back->gameObject(), {0, 0}, {100, 100}, {0, 1, 0, 1});
    Image* front = imageAt("Front", main, {200, 0}, {300, 300}, {0, 0, 1, 1});
    Image* popup = imageAt("Popup", top, {200, 0}, {100, 100}, {1, 1, 0, 1});
    Image* ghost = imageAt("Ghost", main, {-200, 0}, {100, 100}, {1, 1, 1, 1});
    // Ghost gives up hits but not drawing: the point over it must reach Back, while its colour
    // still appears in the draw list.
    ghost->raycastTarget = false;

    struct Case {
        Vector2 point;
        const Image* expected;
    };
    const Vector2 centre{640, 360};
    // Back covers x 340 to 940 and y 160 to 560, Badge x 590 to 690, Front 690 to 990 and Popup
    // 790 to 890. The second point, x 760, is therefore on both Back and Front, and the last, y
    // 610, lies below them all.
    const Case cases[] = {
        {centre, badge},                    // a child over its parent
        {centre + Vector2{120, 0}, front},  // a later sibling over the earlier one's child
        {centre + Vector2{200, 0}, popup},  // the higher canvas over everything
        {centre + Vector2{-200, 0}, back},  // through a graphic that takes no presses
        {centre + Vector2{0, 250}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected != nullptr ? c.expected->gameObject().name() : "nothing");
        GameObject* hit = uiRaycast(c.point);
        EXPECT_EQ(hit, c.expected != nullptr ? &c.expected->gameObject() : nullptr);
    }

    std::vector<Color> drawn;
    for (const UiQuad& q : UiFrame::capture().quads()) {
        drawn.push_back(q.color);
    }
    // Parents come before their children and siblings go in creation order. Popup is last because
    // its canvas has the higher sorting order, although that canvas was made first.
    EXPECT_EQ(drawn, (std::vector<Color>{back->color, badge->color, front->color, ghost->color,
                                         popup->color}));

    // Inactive objects, disabled graphics and disabled canvases neither draw nor take hits.
    front->gameObject().setActive(false);
    // The three removals build on each other. With Front gone, x 760 lies beyond Badge's right
    // edge at 690, so Back is what remains; the point at 840 reaches Back only once the Top canvas
    // is disabled too.
    EXPECT_EQ(uiRaycast(centre + Vector2{120, 0}), &back->gameObject());
    badge->setEnabled(false);
    EXPECT_EQ(uiRaycast(centre), &back->gameObject());
    top->getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(uiRaycast(centre + Vector2{200, 0}), &back->gameObject());
    EXPECT_EQ(UiFrame::capture().quads().size(), 2u);  // back and ghost
}

TEST_F(LayoutTest, CanvasesDrawWhileEnabledInTreeOrderWhateverOrderTheyWereEnabledIn) {
    GameObject* holder = GameObject::create("Holder");
    GameObject* first = GameObject::create("First", &holder->transform());
    GameObject* second = GameObject::create("Second", &holder->transform());
    first->addComponent<Canvas>();
    second->addComponent<Canvas>();
    const Color red{1, 0, 0, 1};
    const Color green{0, 1, 0, 1};
    const Color blue{0, 0, 1, 1};
    imageAt("A", first, {0, 0}, {10, 10}, red);
    imageAt("B", second, {0, 0}, {10, 10}, green);
    // A canvas inside another is part of that one's tree, not drawn twice.
    GameObject* inner = place("Inner", second, {0.5f, 0.5f}, {0, 0}, {50, 50});
    // Blue must appear once, within its parent canvas's turn, even though Inner carries a Canvas
    // of its own.
    inner->addComponent<Canvas>();
    imageAt("C", inner, {0, 0}, {10, 10}, blue);
    auto drawn = [] {
        std::vector<Color> out;
        for (const UiQuad& q : UiFrame::capture().quads()) {
            out.push_back(q.color);
        }
        return out;
    };
    const std::vector<Color> all{red, green, blue};
    Canvas* firstCanvas = first->getComponent<Canvas>();

    struct Case {
        const char* step;
        std::function<void()> apply;
        std::vector<Color> expected;
    };
    // The steps run in order on one scene, each starting from the state the last one left, so they
    // can't be reordered. A sorting order of -1 draws second's green and blue ahead of red. The
    // final step destroys only the Canvas component, after which image A has no canvas to draw it
    // and firstCanvas must not be used again.
    const Case cases[] = {
        {"as built", [] {}, all},
        {"first disabled", [&] { firstCanvas->setEnabled(false); }, {green, blue}},
        {"first enabled again, after second", [&] { firstCanvas->setEnabled(true); }, all},
        {"holder inactive", [&] { holder->setActive(false); }, {}},
        {"holder active again", [&] { holder->setActive(true); }, all},
        {"second's object inactive", [&] { second->setActive(false); }, {red}},
        {"second active again", [&] { second->setActive(true); }, all},
        {"second raised",
         [&] { second->getComponent<Canvas>()->sortingOrder = -1; },
         {green, blue, red}},
        {"first destroyed", [&] { destroy(firstCanvas); }, {green, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        c.apply();
        EXPECT_EQ(drawn(), c.expected);
    }
}

}  // namespace
}  // namespace engine::ui_test

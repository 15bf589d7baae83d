/*
 * Drives buttons, toggles, dropdowns and sliders with simulated pointer input and checks what they
 * report. A control speaks through two channels: JSON bindings that call operations on a Counter
 * in the scene, and listeners subscribed from C++. Tests compare the Counter's records with what
 * the listeners heard. Queued input is followed by a frame before its effect is checked. Pointer
 * positions are pixels on a 1280 by 720 screen with y growing downwards, while layout offsets grow
 * upwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A null arg leaves the "arg" key out altogether instead of storing null. On a control that
// carries a value, such a binding receives that value: binding("Add") on a dropdown set to 2
// records 2.
json binding(const char* op, json arg = nullptr) {
    json b = {{"target", "/Canvas/Menu"}, {"type", "Counter"}, {"op", op}};
    if (!arg.is_null()) {
        b["arg"] = arg;
    }
    return b;
}

// A canvas with the Counter that controls call, at "/Canvas/Menu".
class ControlsTest : public UiTest {
protected:
    // The Counter has to exist before a test sets bindings, because setting them looks up the
    // target object and its component and throws when either is absent.
    ControlsTest() {
        canvas = makeCanvas();
        menu = GameObject::create("Menu", &canvas->transform())->addComponent<Counter>();
    }

    // The button starts with exactly one binding, so a click appends one 3 to menu->added. Tests
    // count on that when they compare the size of added or of the binding list.
    Button* makeButton(const std::string& name, Vector2 position, Vector2 size = {200, 80}) {
        Image* face = imageAt(name, canvas, position, size);
        auto* b = face->gameObject().addComponent<Button>();
        set(*b, "onClick", json::array({binding("Add", 3)}));
        return b;
    }

    GameObject* canvas;
    Counter* menu;
};

TEST_F(ControlsTest, ClickCallsBoundOperationsThenRuntimeListeners) {
    Button* button = makeButton("Play", {0, 0});
    set(*button, "onClick", json::array({binding("Add", 3), binding("Click")}));
    int heard = 0;
    // Counting before comparing makes the check work for repeated clicks: on the nth click the
    // Counter must already hold n entries, which fails if listeners run ahead of the bindings.
    const auto clicked = button->onClick.subscribe([&] {
        ++heard;
        EXPECT_EQ(menu->added.size(), static_cast<size_t>(heard)) << "bindings run first";
    });
    const Vector2 centre = *uiScreenCenter(button->gameObject());

    Input::queueMouseButton(0, true, centre);
    frames();
    EXPECT_TRUE(button->isPressed());
    EXPECT_TRUE(menu->added.empty()) << "a press alone clicks nothing";
    // The captured frame is dropped; the call is there so that drawColor is read after the UI has
    // been processed in its pressed state.
    UiFrame::capture();
    EXPECT_EQ(button->getComponent<Image>()->drawColor(), button->pressedColor);

    Input::queueMouseButton(0, false, centre);
    frames();
    EXPECT_THAT(menu->added, ElementsAre(3));
    EXPECT_EQ(menu->clicks, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(button->isPressed());

    // A touch is a pointer of its own.
    Input::queueTouch(4, TouchPhase::Began, centre);
    frames();
    Input::queueTouch(4, TouchPhase::Ended, centre);
    frames();
    EXPECT_EQ(heard, 2);

    // The bindings must survive in both forms, as typed values and as the JSON read back. The
    // Click entry has to come back without an "arg" key, or the comparison fails.
    const std::vector<ControlBinding> bound = button->bindings();
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].type, "Counter");
    EXPECT_EQ(bound[0].operation, "Add");
    EXPECT_EQ(bound[0].argument, OpArg{3});
    EXPECT_EQ(*getField(*button, "onClick"), json::array({binding("Add", 3), binding("Click")}));
}

// Each row is a list that must be refused, with a fragment of the expected message. They cover a
// missing object, a missing component, an unknown operation, an argument of the wrong type, an
// absent required key and an unknown key.
TEST_F(ControlsTest, BindingsAreCheckedAgainstTheirTargetWhenSet) {
    struct Case {
        json value;
        const char* error;
    };
    const Case cases[] = {
        {json::array({{{"target", "/Canvas/Nowhere"}, {"type", "Counter"}, {"op", "Add"}}}),
         "no object at \"/Canvas/Nowhere\""},
        {json::array({{{"target", "/Canvas/Menu"}, {"type", "MainMenu"}, {"op", "Play"}}}),
         "\"/Canvas/Menu\" has no MainMenu"},
        {json::array({binding("Play")}), "Counter has no operation Play"},
        {json::array({binding("Add", "three")}), "Counter.Add takes an integer, not three"},
        {json::array({{{"target", "/Canvas/Menu"}, {"type", "Counter"}}}), "\"op\""},
        {json::array(
             {{{"target", "/Canvas/Menu"}, {"type", "Counter"}, {"op", "Add"}, {"argument", 1}}}),
         "unknown binding field \"argument\""},
    };
    Button* button = makeButton("Play", {0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Stays empty if set() accepts the value, so a bad list that slips through fails the
        // substring check below.
        std::string error;
        try {
            set(*button, "onClick", c.value);
        } catch (const FieldError& e) {
            error = e.message;
        }
        EXPECT_THAT(error, HasSubstr(c.error));
        EXPECT_EQ(button->onClickBindings.size(), 1u) << "a bad list leaves the old one";
    }
}

// The first two rows expect a click and act as controls: they show that the setup can click, so
// the zeros in the other rows come from what each one arranged.
TEST_F(ControlsTest, PressesThatMustNotClick) {
    struct Case {
        const char* name;
        std::function<void(Button&)> arrange;
        // Measured from the button's centre, where the press lands. The button spans x 540 to 740
        // and its label 670 to 730, so an offset of 60 releases at 700, on the label instead of
        // the face that was pressed. An offset of 300 releases at 940, off the button.
        Vector2 releaseOffset;
        int clicks;
    };
    const Case cases[] = {
        {"plain tap", [](Button&) {}, {0, 0}, 1},
        {"released on its own label",
         [](Button& b) {
             place("Label", &b.gameObject(), {0.5f, 0.5f}, {60, 0}, {60, 40})
                 ->addComponent<Text>()
                 ->text = "Go";
         },
         {60, 0},
         1},
        {"covered by a later sibling",
         [this](Button&) {
             imageAt("Cover", canvas, {0, 0}, {50, 50});
         },
         {0, 0},
         0},
        {"not interactable", [](Button& b) { b.setInteractable(false); }, {0, 0}, 0},
        {"disabled", [](Button& b) { b.setEnabled(false); }, {0, 0}, 0},
        {"inactive", [](Button& b) { b.gameObject().setActive(false); }, {0, 0}, 0},
        {"released elsewhere", [](Button&) {}, {300, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = makeButton("Play", {0, 0});
        // Read before arrange runs, so a case that disables or hides the button still aims at the
        // same point.
        const Vector2 centre = *uiScreenCenter(button->gameObject());
        c.arrange(*button);
        // The Counter outlives the rows, so its record is emptied to count this row's clicks
        // alone.
        menu->added.clear();
        tap(centre, centre + c.releaseOffset);
        EXPECT_EQ(menu->added.size(), static_cast<size_t>(c.clicks));
        // The next row builds its button in the same place, so leftovers are removed at once; a
        // remaining Cover would block the later taps. The label goes with Play as its child, and
        // find gives null in rows that made no Cover.
        for (const char* name : {"Play", "Cover"}) {
            if (Transform* t = canvas->transform().find(name)) {
                destroyImmediate(&t->gameObject());
            }
        }
    }
}

TEST_F(ControlsTest, NotInteractableControlShowsItsDisabledTint) {
    Button* button = makeButton("Play", {0, 0});
    button->setInteractable(false);
    UiFrame::capture();
    EXPECT_EQ(button->getComponent<Image>()->drawColor(), button->disabledColor);
}

TEST_F(ControlsTest, ToggleFlipsOnTapAndPassesItsState) {
    Image* box = imageAt("Sound", canvas, {0, 0}, {60, 60});
    auto* toggle = box->gameObject().addComponent<Toggle>();
    // Black sets the mark's quad apart, so its absence from a captured frame can be recognised by
    // colour alone.
    Image* mark = imageAt("Mark", &box->gameObject(), {0, 0}, {40, 40}, {0, 0, 0, 1});
    toggle->graphic = mark;
    set(*toggle, "onValueChanged", json::array({binding("Flag")}));
    std::vector<bool> heard;
    const auto changed = toggle->onValueChanged.subscribe([&](bool on) { heard.push_back(on); });
    // The toggle starts on, so the first tap must report false and the second true.
    ASSERT_TRUE(toggle->isOn());

    tapOn(box->gameObject());
    EXPECT_FALSE(toggle->isOn());
    EXPECT_THAT(heard, ElementsAre(false));
    EXPECT_THAT(menu->flags, ElementsAre(false));
    // The mark is hidden while off, and still catches presses for its toggle.
    for (const UiQuad& q : UiFrame::capture().quads()) {
        EXPECT_NE(q.color, mark->color);
    }
    tapOn(mark->gameObject());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_THAT(menu->flags, ElementsAre(false, true));
    // The toggle is already on after the second tap, so this must not add a third entry to heard.
    toggle->setIsOn(true);
    EXPECT_EQ(heard.size(), 2u) << "setting the same state raises nothing";
}

TEST_F(ControlsTest, DropdownValueRefreshesItsCaptionAndItsListPicks) {
    Image* face = imageAt("Quality", canvas, {0, 100}, {300, 60});
    auto* dropdown = face->gameObject().addComponent<Dropdown>();
    auto* caption =
        GameObject::create("Caption", &face->gameObject().transform())->addComponent<Text>();
    dropdown->captionText = caption;
    set(*dropdown, "options", json::array({"Low", "Medium", "High"}));
    set(*dropdown, "onValueChanged", json::array({binding("Add")}));
    std::vector<int> heard;
    const auto changed = dropdown->onValueChanged.subscribe([&](int v) { heard.push_back(v); });

    dropdown->setValue(2);
    EXPECT_EQ(caption->text, "High");
    // With three options the highest index is 2, so 7 clamps to the value already held and raises
    // no event. That is why heard has a single 2 further down.
    dropdown->setValue(7);
    EXPECT_EQ(dropdown->value(), 2) << "clamped to the options";
    // Writing the options directly leaves the value at 2 and the caption stale. The refresh then
    // shows the new entry at index 2, "Auto", without reporting a change.
    dropdown->options = {"Off", "On", "Auto"};
    EXPECT_EQ(caption->text, "High") << "only refreshShownValue picks up new options";
    dropdown->refreshShownValue();
    EXPECT_EQ(caption->text, "Auto");
    EXPECT_THAT(heard, ElementsAre(2));

    tapOn(face->gameObject());
    ASSERT_TRUE(dropdown->isExpanded());
    // List items are named by index and text, so this is the entry for value 1.
    GameObject* item = World::current().find("Item 1: On");
    ASSERT_NE(item, nullptr);
    // The list opens below the dropdown, on top of everything else on its canvas.
    EXPECT_GE(uiScreenRect(*item)->y, uiScreenRect(face->gameObject())->bottom());
    // The hit may be a part inside the item, so the test asks for a descendant of it.
    GameObject* hit = uiRaycast(*uiScreenCenter(*item));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->transform().isChildOf(&item->transform())) << hit->name();

    tapOn(*item);
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(World::current().find("Dropdown List"), nullptr);
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(caption->text, "On");
    EXPECT_THAT(heard, ElementsAre(2, 1));
    EXPECT_THAT(menu->added, ElementsAre(2, 1)) << "set in code or picked, a change calls";

    // Tapping outside an open list closes it and changes nothing.
    tapOn(face->gameObject());
    ASSERT_TRUE(dropdown->isExpanded());
    // The lower left corner is well away from the dropdown's face, which covers x 490 to 790 and y
    // 230 to 290.
    tap({20, 700});
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->value(), 1);
}

TEST_F(ControlsTest, SliderFollowsThePointerInsideItsRangeAndFill) {
    // A 400-wide bar from x = 440 to 840; its fill area insets 20 each side (460..820).
    Image* track = imageAt("Volume", canvas, {0, 0}, {400, 40});
    auto* slider = track->gameObject().addComponent<Slider>();
    GameObject* area = GameObject::create("Fill Area", &track->gameObject().transform());
    auto* areaRect = area->addComponent<RectTransform>();
    areaRect->stretchToParent();
    // On a stretched rectangle sizeDelta is added to the parent's size, so the area is 400 - 40 =
    // 360 wide.
    areaRect->sizeDelta = {-40, 0};
    auto* fill = GameObject::create("Fill", &area->transform())->addComponent<RectTransform>();
    fill->stretchToParent();
    fill->gameObject().addComponent<Image>();
    slider->fillRect = fill;
    slider->minValue = 0;
    slider->maxValue = 10;
    set(*slider, "onValueChanged", json::array({binding("Level")}));
    std::vector<float> heard;
    const auto changed = slider->onValueChanged.subscribe([&](float v) { heard.push_back(v); });

    // The value is the pointer's share of the fill area times the range: (550 - 460) / 360 = 0.25
    // gives 2.5, and 730 gives 0.75, so 7.5. At 900 the share is clamped to 1, giving 10, and
    // releasing there adds no further event.
    Input::queueMouseButton(0, true, {550, 360});  // a quarter of the fill area
    frames();
    Input::queueMouseMove({730, 360});
    frames();
    Input::queueMouseMove({900, 360});  // past the end
    frames();
    Input::queueMouseButton(0, false, {900, 360});
    frames();
    EXPECT_THAT(heard, ElementsAre(2.5f, 7.5f, 10.0f));
    EXPECT_THAT(menu->levels, ElementsAre(2.5f, 7.5f, 10.0f));

    slider->wholeNumbers = true;
    slider->direction = SliderDirection::RightToLeft;
    // The middle gives 5 in either direction, so the fill has to show the reversal: it is anchored
    // from 0.5 to 1 and covers the right half, x 640 to 820.
    tap({640, 360});  // the middle
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
    UiFrame::capture();
    EXPECT_FLOAT_EQ(fill->anchorMin.x, 0.5f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 1.0f);
    EXPECT_TRUE(sameRect(*uiScreenRect(fill->gameObject()), {640, 340, 180, 40}));

    slider->setInteractable(false);
    // If the slider still listened, this point near the left end would move it to about 10, so an
    // unchanged 5 shows the tap was ignored.
    tap({470, 360});
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
}

}  // namespace
}  // namespace engine::ui_test

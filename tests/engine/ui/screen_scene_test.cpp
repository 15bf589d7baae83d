/*
 * Writes scene JSON to disk, loads it by name and checks that the components, object references
 * and event bindings in the data come out working. The fixture points the asset root at a
 * temporary folder and lists the scene names, and each test writes its scene there before
 * SceneManager loads it. One test reads components back by path and then taps the controls, with
 * Counter recording what the bindings called. The other loads a binding to an unknown operation
 * and looks for the error in the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "ui_test_support.h"

namespace engine::ui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A menu screen written the way the game's scenes are.
constexpr const char* kMenu = R"({"objects": [{"name": "Canvas",
  "components": [{"type": "Canvas", "fields": {"sortingOrder": 2, "screenMatchMode": "Expand"}}],
  "children": [
    {"name": "Menu", "components": [{"type": "Counter"}]},
    {"name": "Play", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0],
        "pivot": [1, 0], "anchoredPosition": [-40, 40], "sizeDelta": [240, 90]}},
      {"type": "Image", "fields": {"color": "#3080ffff", "texture": "texture:white"}},
      {"type": "Button", "fields": {"interactable": true, "onClick": [
        {"target": "/Canvas/Menu", "type": "Counter", "op": "Add", "arg": 3}]}}],
     "children": [{"name": "Label", "components": [{"type": "Text", "fields": {
       "text": "PLAY \u00d7 2", "fontSize": 40, "fontStyle": "Bold",
       "alignment": "MiddleCenter", "wrap": false, "raycastTarget": false}}]}]},
    {"name": "Sound", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 200], "sizeDelta": [60, 60]}},
      {"type": "Image"},
      {"type": "Toggle", "fields": {"isOn": false, "graphic": "/Canvas/Sound/Mark",
        "onValueChanged": [{"target": "/Canvas/Menu", "type": "Counter", "op": "Flag"}]}}],
     "children": [{"name": "Mark", "components": [{"type": "Image"}]}]},
    {"name": "Quality", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 100], "sizeDelta": [300, 60]}},
      {"type": "Image"},
      {"type": "Dropdown", "fields": {"options": ["Low", "Medium", "High"], "value": 1,
        "captionText": "/Canvas/Quality/Caption"}}],
     "children": [{"name": "Caption", "components": [{"type": "Text"}]}]},
    {"name": "Volume", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [400, 40]}},
      {"type": "Image"},
      {"type": "Slider", "fields": {"minValue": 0, "maxValue": 10, "wholeNumbers": true,
        "value": 4, "direction": "LeftToRight", "fillRect": "/Canvas/Volume/Fill",
        "onValueChanged": [{"target": "/Canvas/Menu", "type": "Counter", "op": "Level"}]}}],
     "children": [{"name": "Fill", "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
         "sizeDelta": [0, 0]}},
       {"type": "Image", "fields": {"raycastTarget": false}}]}]}
  ]}]})";

// Each test runs in its own instance of the fixture, and so gets its own folder.
class ScreenSceneTest : public UiTest {
protected:
    ScreenSceneTest() {
        // mkdtemp needs a name ending in six X's and writes its chosen suffix over them in the
        // string's own buffer, so pattern holds the real folder name after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "ui-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            // A fatal ASSERT returns from the function and cannot be used in a constructor, so the
            // failure is recorded and construction goes on.
            ADD_FAILURE() << "mkdtemp failed";
        }
        dir = pattern;
        Assets::setRoot(dir);
        // These are names alone; each test writes the file behind the one it loads.
        SceneManager::setBuildList({"Menu", "Broken"});
    }
    ~ScreenSceneTest() override {
        // The root is put back before the folder goes, so no later lookup resolves inside a
        // deleted folder.
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        // The error_code overload reports a failed delete without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void scene(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(dir / "scenes");
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the caller goes on to load it.
        std::ofstream(dir / "scenes" / (name + ".json")) << text;
    }
    // Gives null both when the path finds no object and when the object lacks the component.
    // Inactive objects are found too.
    template <class T>
    static T* at(std::string_view path) {
        GameObject* go = World::current().findIncludingInactive(path);
        return go != nullptr ? go->getComponent<T>() : nullptr;
    }

    std::filesystem::path dir;
};

TEST_F(ScreenSceneTest, SceneDataBuildsAWorkingScreen) {
    scene("Menu", kMenu);
    ASSERT_TRUE(SceneManager::loadSceneNow("Menu"));
    EXPECT_EQ(at<Canvas>("/Canvas")->sortingOrder, 2);
    auto* label = at<Text>("/Canvas/Play/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "PLAY \xC3\x97 2");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label->fontStyle, FontStyle::Bold);
    EXPECT_NE(at<Image>("/Canvas/Play")->texture, nullptr);
    // On the 1280x720 screen the anchor is the bottom right corner. The pivot lies 40 in from the
    // right, at x 1240, and 40 up, at y 680, so a 240 by 90 button starts at 1240 - 240 = 1000 and
    // 680 - 90 = 590.
    EXPECT_TRUE(
        sameRect(*uiScreenRect(*World::current().find("/Canvas/Play")), {1000, 590, 240, 90}));
    EXPECT_EQ(at<Dropdown>("/Canvas/Quality")->value(), 1);
    // Value 1 picks the second option, and the caption already shows it after the load, before any
    // input.
    EXPECT_EQ(at<Text>("/Canvas/Quality/Caption")->text, "Medium");
    EXPECT_FALSE(at<Toggle>("/Canvas/Sound")->isOn());
    EXPECT_FLOAT_EQ(at<Slider>("/Canvas/Volume")->value(), 4.0f);
    auto* menu = at<Counter>("/Canvas/Menu");
    EXPECT_TRUE(menu->flags.empty() && menu->levels.empty()) << "loading is not a player's change";

    frames();
    tapOn(*World::current().find("/Canvas/Play"));
    tapOn(*World::current().find("/Canvas/Sound"));
    // The slider is 400 wide and centred at x 640, so it spans 440 to 840. A tap at 760 is 0.8 of
    // the way along, which is 8 on its range of 0 to 10.
    tap({640 - 200 + 400 * 0.8f, 360});
    // One entry per list means each tap fired its binding once. Add receives the fixed arg from
    // the data, while Flag and Level have none and receive the control's new value.
    EXPECT_THAT(menu->added, ElementsAre(3));
    EXPECT_THAT(menu->flags, ElementsAre(true));
    EXPECT_THAT(menu->levels, ElementsAre(8.0f));
}

TEST_F(ScreenSceneTest, ABadBindingFailsTheLoadNamingTheField) {
    // The target and the component type both exist here, so the operation name is what makes the
    // load fail.
    scene("Broken", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Menu", "components": [{"type": "Counter"}]},
        {"name": "Play", "components": [{"type": "Image"}, {"type": "Button", "fields": {
          "onClick": [{"target": "/Canvas/Menu", "type": "Counter", "op": "Launch"}]}}]}]}]})");
    EXPECT_FALSE(SceneManager::loadSceneNow("Broken"));
    bool named = false;
    for (const LogEntry& e : Log::entries()) {
        // All three parts must stand in the same log entry; spread over several entries they would
        // not tell which field is wrong.
        named = named || (e.text.find("/Canvas/Play") != std::string::npos &&
                          e.text.find("onClick") != std::string::npos &&
                          e.text.find("Counter has no operation Launch") != std::string::npos);
    }
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace engine::ui_test

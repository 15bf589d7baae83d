#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using namespace std::string_view_literals;

// Names that scene data, the build list or the command line could hand the loaders, each of
// which would reach a file outside the asset folder's own subfolder if joined as a path.
const std::string_view kEscapes[] = {
    "../outside",
    "../../outside",
    "sub/../../outside",
    "/tmp/outside",
    "//tmp/outside",
    "..",
    ".",
    "a/./b",
    "a//b",
    "a/",
    "a\\..\\b",
    "~/x",
    "a\0/../b"sv,
    "a\nb",
    " leading",
    "",
};

TEST(AssetNames, NoNameThatCouldLeaveTheAssetFolderIsAFile) {
    for (std::string_view name : kEscapes) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(Assets::isSafeName(name));
        EXPECT_FALSE(Assets::file("scenes", name, ".json").has_value());
    }
    for (std::string_view name : {"MainMenu", "menu/GaragePanel", "GamePlay3a", "a.b-c_d e"}) {
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(Assets::file("scenes", name, ".json").has_value());
        const auto path = *Assets::file("scenes", name, ".json");
        EXPECT_TRUE(path.lexically_normal().string().starts_with(
            (Assets::root() / "scenes").lexically_normal().string()));
    }
}

// A valid scene planted next to the scenes folder and at an absolute path: names reaching them
// are refused even when the build list carries them, and the current scene runs on.
class AssetNameSafety : public CoreTest {
protected:
    AssetNameSafety() {
        const std::string planted =
            R"({"objects": [{"name": "Planted", "components": [{"type": "Probe"}]}]})";
        assets.scene("Start",
                     R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
        assets.write("outside.json", planted);
        assets.write("scenes/sub/inner.json", planted);
        absolute = (assets.path() / "outside").string();
        assets.scene("UsesOutsidePrefab",
                     R"({"objects": [{"name": "P", "prefab": "../scenes/Start"}]})");
        assets.scene("UsesAbsolutePrefab",
                     R"({"objects": [{"name": "P", "prefab": ")" + absolute + R"("}]})");
    }

    AssetDir assets;
    std::string absolute;
};

TEST_F(AssetNameSafety, ScenesAndPrefabsAreOnlyReadFromTheirFolders) {
    struct Case {
        std::string scene;
        std::string error;
    };
    const Case cases[] = {
        {"../outside", "\"../outside\" is not a valid scene name"},
        {"sub/../../outside", "\"sub/../../outside\" is not a valid scene name"},
        {absolute, "\"" + absolute + "\" is not a valid scene name"},
        {"UsesOutsidePrefab", "\"../scenes/Start\" is not a valid prefab name"},
        {"UsesAbsolutePrefab", "\"" + absolute + "\" is not a valid prefab name"},
    };
    std::vector<std::string> build = {"Start"};
    for (const Case& c : cases) {
        build.push_back(c.scene);
    }
    SceneManager::setBuildList(build);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(SceneManager::loadSceneNow("Start"));
        Log::clearCapture();
        EXPECT_FALSE(SceneManager::loadSceneNow(c.scene));
        frames(2);
        EXPECT_EQ(engineErrors(c.error), 1u);
        EXPECT_EQ(SceneManager::activeScene().name(), "Start");
        EXPECT_EQ(World::current().findIncludingInactive("/Planted"), nullptr);
    }
    // A safe name in a subfolder stays a scene of its own.
    SceneManager::setBuildList({"Start", "sub/inner"});
    EXPECT_TRUE(SceneManager::loadSceneNow("sub/inner"));
}

}  // namespace
}  // namespace engine::core_test

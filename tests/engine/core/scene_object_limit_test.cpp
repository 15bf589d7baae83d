/*
 * Checks that a scene which would expand into too many objects is refused with an error that names
 * the culprit. One test goes the whole way through asset files and SceneManager, by both the
 * direct and the async load, and confirms that the running scene is undisturbed. The others call
 * countSceneObjects on documents assembled in memory, with a limit of 10 where exact sums matter.
 * Nested prefabs multiply, so a handful of tiny documents is enough to reach any limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object_count.h"

namespace engine::core_test {
namespace {

using ::testing::HasSubstr;

// fan/p0 .. fan/p29 each hold two instances of the next one: 2^31 - 1 objects from 31 small
// files.
void writeFanOut(const AssetDir& assets) {
    // A prefab counts itself plus twice the next one: p30 is 1, p29 is 3, p28 is 7, and in general
    // p(k) is 2^(31-k) - 1. Changing the depth changes these totals and with them the figures the
    // tests rely on.
    constexpr int kDepth = 30;
    for (int i = 0; i < kDepth; ++i) {
        const std::string next = "fan/p" + std::to_string(i + 1);
        assets.prefab("fan/p" + std::to_string(i), R"({"name": "P", "children": [{"prefab": ")" +
                                                       next + R"("}, {"prefab": ")" + next +
                                                       R"("}]})");
    }
    // The leaf ends the chain; without it the last pair of references would point at a prefab that
    // has no file.
    assets.prefab("fan/p" + std::to_string(kDepth), R"({"name": "Leaf"})");
}

class SceneObjectLimitTest : public CoreTest {
protected:
    // Fan goes into the build list here although its file does not exist yet; the test writes it
    // before each load. Keeper carries a Probe whose update count shows whether the Start scene is
    // still running.
    SceneObjectLimitTest() {
        assets.scene("Start",
                     R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
        SceneManager::setBuildList({"Start", "Fan"});
        SceneManager::setDeterministic(true);
        writeFanOut(assets);
    }

    AssetDir assets;
};

TEST_F(SceneObjectLimitTest, SceneThatFansOutPastTheLimitIsRefusedAndTheCurrentSceneRunsOn) {
    // fan/p16 makes 32767 objects: six instances fit, the seventh takes the scene past the limit.
    std::string many;
    // Hills and six instances make 1 + 6 * 32767 = 196603 objects; the seventh would bring that to
    // 229370, past 200000. The names F0 to F6 let the error show which instance crossed the line.
    for (int i = 0; i < 7; ++i) {
        many += std::string(i == 0 ? "" : ", ") + R"({"prefab": "fan/p16", "name": "F)" +
                std::to_string(i) + "\"}";
    }
    struct Case {
        const char* name;
        std::string children;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"one prefab of two billion",
         R"({"prefab": "fan/p0", "name": "Fan"})",
         {"Fan.json", "object \"/Hills/Fan\"", "prefab \"fan/p0\"", "past 200000 objects"}},
        {"many instances that add up", many, {"Fan.json", "\"/Hills/F6\"", "prefab \"fan/p16\""}},
    };
    for (const Case& c : cases) {
        // Both ways of loading must refuse alike. The direct call also returns false, but the log
        // is the evidence checked for both.
        for (const bool async : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (async ? " via loadSceneAsync" : " via loadScene"));
            assets.scene("Fan",
                         R"({"objects": [{"name": "Hills", "children": [)" + c.children + "]}]}");
            // Start is loaded afresh on each pass so that Keeper begins with no updates. The log
            // is cleared after that, which leaves just the messages of the load under test to be
            // counted.
            ASSERT_TRUE(SceneManager::loadSceneNow("Start"));
            Log::clearCapture();
            Probe* keeper =
                World::current().findIncludingInactive("/Keeper")->getComponent<Probe>();
            if (async) {
                SceneManager::loadSceneAsync("Fan");
            } else {
                EXPECT_FALSE(SceneManager::loadScene("Fan"));
            }
            // Gives the async load frames to run in, and gives Keeper exactly three updates to
            // count.
            frames(3);
            ASSERT_EQ(engineErrors("scene \"Fan\" not loaded"), 1u);
            for (const auto& e : Log::entries()) {
                if (e.text.find("not loaded") != std::string::npos) {
                    for (const std::string& m : c.mentions) {
                        EXPECT_THAT(e.text, HasSubstr(m));
                    }
                }
            }
            EXPECT_EQ(SceneManager::activeScene().name(), "Start");
            // Three updates for three frames: the refused load neither stopped the old scene nor
            // cost it a frame.
            EXPECT_EQ(keeper->updates, 3);
            // The refusal must leave nothing half built, not even the parent object that would
            // have fitted.
            EXPECT_EQ(GameObject::find("Hills"), nullptr);
        }
    }
}

TEST_F(SceneObjectLimitTest, CountExpandsPrefabsAndAddedChildrenUpToTheLimit) {
    // "three" is a root with two children. "nine" uses "three" as its own root and adds two more
    // instances as children: 3 + 3 + 3.
    const std::map<std::string, std::string> prefabs = {
        {"three", R"({"name": "T", "children": [{"name": "a"}, {"name": "b"}]})"},
        {"nine", R"({"prefab": "three", "children": [{"prefab": "three"}, {"prefab": "three"}]})"},
    };
    struct Case {
        const char* objects;
        uint64_t count;       // when it fits the limit of 10
        const char* mention;  // else: what the error names
    };
    // Added children count on top of the prefab's own, so the second row is 3 + 1 + 3 = 7. The
    // limit itself is allowed: 9 + 1 = 10 passes and an eleventh object fails. In the row with N,
    // Root and "three" make 4, and 9 more would make 13. The last path is "/T/T" because "nine"
    // takes its name from "three".
    const Case cases[] = {
        {R"([{"name": "A", "children": [{"name": "B"}, {"name": "C"}]}])", 3, nullptr},
        {R"([{"prefab": "three", "children": [{"name": "Added"}]}, {"prefab": "three"}])", 7,
         nullptr},
        {R"([{"prefab": "nine"}, {"name": "Tenth"}])", 10, nullptr},
        {R"([{"prefab": "nine"}, {"name": "Tenth"}, {"name": "Eleventh"}])", 0,
         "object \"/Eleventh\": it takes the scene past 10 objects"},
        {R"([{"name": "Root", "children": [{"prefab": "three"}, {"prefab": "nine", "name": "N"}]}])",
         0, "object \"/Root/N\": prefab \"nine\""},
        {R"([{"prefab": "three", "children": [{"prefab": "nine"}]}])", 0,
         "object \"/T/T\": prefab \"nine\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        SceneDocument doc;
        doc.file = "scenes/Count.json";
        doc.root = nlohmann::json::parse(std::string(R"({"objects": )") + c.objects + "}");
        // No files are read here, so the document gets its prefabs by hand, under the names its
        // references use.
        for (const auto& [name, text] : prefabs) {
            doc.prefabs[name] =
                PrefabDocument{"prefabs/" + name + ".json", nlohmann::json::parse(text)};
        }
        // A null mention marks a row that must fit; the rows with a text must throw and never
        // reach the count comparison.
        if (c.mention == nullptr) {
            EXPECT_EQ(countSceneObjects(doc, 10), c.count);
            continue;
        }
        try {
            countSceneObjects(doc, 10);
            ADD_FAILURE() << "not refused";
        } catch (const SceneLoadError& e) {
            EXPECT_THAT(e.what(), HasSubstr("scenes/Count.json: "));
            EXPECT_THAT(e.what(), HasSubstr(c.mention));
        }
    }
}

// Each prefab has the other as its root, so expanding them would never come to an end. The count
// has to throw instead of following the references for ever.
TEST_F(SceneObjectLimitTest, PrefabCycleInADocumentMadeInCodeIsRefused) {
    SceneDocument doc;
    doc.file = "scenes/Loop.json";
    doc.root = nlohmann::json::parse(R"({"objects": [{"prefab": "a"}]})");
    doc.prefabs["a"] =
        PrefabDocument{"prefabs/a.json", nlohmann::json::parse(R"({"prefab": "b"})")};
    doc.prefabs["b"] =
        PrefabDocument{"prefabs/b.json", nlohmann::json::parse(R"({"prefab": "a"})")};
    EXPECT_THROW(countSceneObjects(doc), SceneLoadError);
}

}  // namespace
}  // namespace engine::core_test

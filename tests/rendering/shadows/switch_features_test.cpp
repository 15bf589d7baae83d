// The feature switch toggles shadow-caster combining once per frame from the pad, Space or a new
// touch, keeps its choice across scene loads, and names it for the frame-rate readout; the
// shadow benchmark scene loads with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_shadows.h"
#include "rendering/shadows/switch_features.h"
#include "settings/fps_fs.h"
#include "tests/rendering/shadows/null_device_scene_fixture.h"

namespace rendering {
namespace {

// Runs the switch by queueing input and then advancing frames. The component pointer is kept in
// the fixture, while the selection itself is static and so is shared by every switch and outlives
// a scene.
class SwitchFeaturesTest : public NullDeviceScene {
protected:
    void SetUp() override { NullDeviceScene::SetUp(); }
    // An object with both components, as the scenes place them.
    CombinedShadows* makeSwitch() {
        engine::GameObject* go = engine::GameObject::create("Shadows");
        auto* shadows = go->addComponent<CombinedShadows>();
        sw = go->addComponent<SwitchFeatures>();
        return shadows;
    }
    // Joins the logged lines so that a failed scene load prints the reasons along with the
    // assertion.
    static std::string logText() {
        std::string text;
        for (const engine::LogEntry& e : engine::Log::entries()) {
            text += e.text + "\n";
        }
        return text;
    }
    // Counts the objects that carry a combined mesh. The scene test uses it to tell a finished
    // teardown, where it gives 0, from a rebuild.
    static int combinedMeshCount() {
        int n = 0;
        engine::World::current().visitAll(false, [&n](engine::GameObject& go) {
            n += go.getComponent<CombinedMesh>() != nullptr ? 1 : 0;
            return true;
        });
        return n;
    }

    SwitchFeatures* sw = nullptr;
};

// Pressing two inputs in the same frame has to count as one toggle. If each counted, the pair
// would cancel out and the selection would end where it began.
TEST_F(SwitchFeaturesTest, EachFrameTogglesAtMostOnce) {
    using engine::Input;
    using engine::KeyCode;
    using engine::TouchPhase;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*press)();
        int toggles;
    };
    const Case cases[] = {
        {"space", [] { Input::queueKey(KeyCode::Space, true); }, 1},
        {"pad A", [] { Input::queueGamepadButton(engine::GamepadButton::A, true); }, 1},
        {"new touch",
         [] {
             Input::queueTouch(1, TouchPhase::Began, {50, 50});
         },
         1},
        {"space and a new touch",
         [] {
             Input::queueKey(KeyCode::Space, true);
             Input::queueTouch(1, TouchPhase::Began, {50, 50});
         },
         1},
        {"space and pad A",
         [] {
             Input::queueKey(KeyCode::Space, true);
             Input::queueGamepadButton(engine::GamepadButton::A, true);
         },
         1},
        {"other key", [] { Input::queueKey(KeyCode::A, true); }, 0},
    };
    CombinedShadows* shadows = makeSwitch();
    // The switch finds its CombinedShadows while the frame runs, so the pointer can be checked
    // only after one.
    frames(1);
    ASSERT_EQ(sw->fastShadows.get(), shadows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = SwitchFeatures::selection();
        c.press();
        frames(1);
        // The selection alternates between 0 and 1 and carries over from case to case. From 1, one
        // toggle gives (1 + 1) % 2 = 0, and the unrelated key leaves it at 1.
        EXPECT_EQ(SwitchFeatures::selection(), (before + c.toggles) % 2);
        // Selection 0 means that combining is on, so the component's enabled state is the inverse
        // of the number.
        EXPECT_EQ(shadows->enabled(), SwitchFeatures::selection() == 0);
        // Holding or moving on does not toggle again.
        const int held = SwitchFeatures::selection();
        // The key or button of the case is still down here, and the touch only moves. Neither is a
        // new press, so the selection must stay put.
        Input::queueTouch(1, TouchPhase::Moved, {60, 50});
        frames(1);
        EXPECT_EQ(SwitchFeatures::selection(), held);
        // Releases what the case pressed, so that the next one starts with a fresh press. Several
        // cases use Space, and one still held would not count as new.
        Input::reset();
        frames(1);
    }
}

TEST_F(SwitchFeaturesTest, TextAndReadoutFollowTheSelection) {
    struct Case {
        int selection;
        const char* text;
    };
    const Case cases[] = {{0, "Rendering with CombinedShadows"},
                          {1, "Rendering without CombinedShadows"},
                          {2, "error"},
                          {-1, "error"}};
    for (const Case& c : cases) {
        // The selection is written directly, without a component, which also allows values that
        // toggling does not reach. Anything other than 0 or 1 must read as "error" instead of
        // picking one of the two names.
        SwitchFeatures::selection() = c.selection;
        EXPECT_EQ(SwitchFeatures::GetCurrentFeatureString(), c.text) << c.selection;
        const std::string readout = settings::fpsText(60);
        // The leading line break checks that the feature name starts its own line in the readout,
        // with the key hint directly below it.
        EXPECT_NE(readout.find(std::string("\n") + c.text + "\n(Press space to toggle)"),
                  std::string::npos)
            << readout;
    }
}

TEST_F(SwitchFeaturesTest, WithoutCombinedShadowsItOnlyCounts) {
    engine::GameObject* go = engine::GameObject::create("Lonely");
    sw = go->addComponent<SwitchFeatures>();
    engine::Input::queueKey(engine::KeyCode::Space, true);
    frames(1);
    // With no CombinedShadows beside it the pointer stays null, so a toggle must not go through
    // it. The count still moves from 0 to 1.
    EXPECT_FALSE(sw->fastShadows);
    EXPECT_EQ(SwitchFeatures::selection(), 1);
}

// The benchmark scene plants its forest and rocks, combines them, and takes the choice made in
// an earlier scene in its first frame; toggling tears the combined meshes down and rebuilds them.
TEST_F(SwitchFeaturesTest, ShadowBenchKeepsTheLastChoiceAndToggles) {
    CombinedShadows* first = makeSwitch();
    // Makes the choice before the benchmark is loaded. The new scene has its own switch component,
    // so only the static selection can carry the 1 across.
    engine::Input::queueKey(engine::KeyCode::Space, true);
    frames(1);
    ASSERT_EQ(SwitchFeatures::selection(), 1);
    EXPECT_FALSE(first->enabled());
    // Space has to be released before the load, or the press queued in the new scene would look
    // like a key still held.
    engine::Input::reset();

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("ShadowBench")) << logText();
    frames(2);
    engine::GameObject* holder = engine::World::current().find("/Shadows");
    ASSERT_NE(holder, nullptr);
    auto* shadows = holder->getComponent<CombinedShadows>();
    ASSERT_NE(shadows, nullptr);
    EXPECT_FALSE(shadows->enabled());
    // The carried-over selection of 1 leaves combining off, so no combined mesh may exist although
    // the casters are planted.
    EXPECT_EQ(combinedMeshCount(), 0);

    engine::Input::queueKey(engine::KeyCode::Space, true);
    frames(2);
    EXPECT_EQ(SwitchFeatures::selection(), 0);
    EXPECT_TRUE(shadows->enabled());
    // Thousands of casters, at most 200 to a combined mesh, in two groups.
    EXPECT_GT(shadows->solidObjectsList.size(), 1000u);
    EXPECT_GT(shadows->alphaTestedObjectsList.size(), 2000u);
    const size_t casters =
        shadows->solidObjectsList.size() + shadows->alphaTestedObjectsList.size();
    // Each group rounds up to whole meshes by itself, so the total can exceed the plain quotient
    // by up to 2. With 1,001 solid and 2,001 alpha-tested casters there are 6 + 11 = 17 meshes,
    // against 3,002 / 200 = 15.
    EXPECT_GE(static_cast<size_t>(combinedMeshCount()), casters / 200);
    EXPECT_LE(static_cast<size_t>(combinedMeshCount()), casters / 200 + 2);
    EXPECT_NE(engine::World::current().find("Combined Mesh For Shadows 0 - AlphaTest"), nullptr);
    EXPECT_NE(engine::World::current().find("Combined Mesh For Shadows 0 - Solid"), nullptr);

    // Without this release the second Space would not register as a new press, and the teardown
    // would go untested.
    engine::Input::reset();
    engine::Input::queueKey(engine::KeyCode::Space, true);
    frames(2);
    EXPECT_EQ(SwitchFeatures::selection(), 1);
    EXPECT_EQ(combinedMeshCount(), 0);
}

// The driving scene casts the planted forest through the alpha-tested group and the level's
// fences, rocks and the vehicle through the solid one; the static road and barriers keep their own.
TEST_F(SwitchFeaturesTest, DrivingSceneCombinesTheForestRocksAndFences) {
    // Level and vehicle are set before the load, because the rock and fence checks below depend on
    // which level the scene builds.
    engine::Settings::setInt("Level", 1);
    engine::Settings::setInt("Vehicle", 1);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("GamePlay3a")) << logText();
    frames(2);
    engine::GameObject* holder = engine::World::current().find("/CombinedShadows");
    ASSERT_NE(holder, nullptr);
    auto* shadows = holder->getComponent<CombinedShadows>();
    ASSERT_NE(shadows, nullptr);
    ASSERT_FALSE(shadows->alphaTestedObjectsList.empty());
    // Each entry must be a live object holding merged scenery, so a single tree that slipped into
    // the group would fail by its name.
    for (const auto& tree : shadows->alphaTestedObjectsList) {
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->name(), "Merged scenery");
    }
    int fenceParts = 0;
    int rocks = 0;
    for (const auto& solid : shadows->solidObjectsList) {
        ASSERT_TRUE(solid);
        // Static objects keep their own shadows, so one in this list would have its shadow cast
        // twice.
        EXPECT_FALSE(solid->isStatic()) << solid->name();
        // Only direct children of an object named "Fence" count. The null check comes first
        // because a solid caster may be a root object without a parent.
        fenceParts += solid->transform().parent() != nullptr &&
                              solid->transform().parent()->gameObject().name() == "Fence"
                          ? 1
                          : 0;
        rocks += solid->name().starts_with("Rock") ? 1 : 0;
    }
    EXPECT_EQ(fenceParts, 6);
    EXPECT_GE(rocks, 2) << "level 1 has rocks beside its road";
    EXPECT_NE(engine::World::current().find("Combined Mesh For Shadows 0 - AlphaTest"), nullptr);
}

}  // namespace
}  // namespace rendering

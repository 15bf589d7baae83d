/*
 * Checks how the game moves between scenes and screens: the value a loading bar shows, the routine
 * that loads a scene while filling that bar, and the chained switching of panels. The routine
 * needs a live component to run it, so the tests start it on a small host object and advance it by
 * engine frames. Failures are expected to leave the player in the current scene and to put a line
 * in the log.
 */
#include "game/flow/scene_flow.h"

#include "engine/core/game_object.h"
#include "tests/game/game_fixture.h"

namespace {

TEST(LoaderBar, ShowsProgressAgainstTheReadyMark) {
    struct Case {
        float progress;
        float shown;
    };
    // Progress of 0.9 counts as full, so 0.45 shows as 0.45 / 0.9 = 0.5. Values above the mark are
    // held at 1 and negative ones at 0.
    const Case cases[] = {{0.0f, 0.0f},  {0.45f, 0.5f}, {0.9f, 1.0f},
                          {0.95f, 1.0f}, {1.0f, 1.0f},  {-0.1f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(game::loaderBarValue(c.progress), c.shown) << c.progress;
    }
}

// Holds a routine the way a screen component does.
class LoaderHost : public engine::Script {
    ENGINE_COMPONENT(LoaderHost)
};

using SceneLoaderRoutine = GameFixture;

TEST_F(SceneLoaderRoutine, FillsTheBarThenTheSceneSwitches) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("GamePlay3a"));
    auto* barObject = engine::GameObject::create("Bar");
    // The bar is still read after the switch, so it must outlive the scene it was created in.
    engine::dontDestroyOnLoad(barObject);
    auto* bar = barObject->addComponent<engine::Slider>();
    auto* host = engine::GameObject::create("Host")->addComponent<LoaderHost>();
    host->startRoutine(game::loadSceneRoutine("Splash", bar));
    std::vector<float> shown;
    for (int i = 0; i < 10 && engine::SceneManager::activeScene().name() != "Splash"; ++i) {
        frames(1);
        // Noted after the frame that switches too, so the last entry is what the bar showed when
        // the new scene came up.
        shown.push_back(bar->value());
    }
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Splash");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.front(), 0.0f);
    EXPECT_FLOAT_EQ(shown.back(), 1.0f);
}

TEST_F(SceneLoaderRoutine, AnUnknownSceneLeavesThePlayerWhereTheyAre) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("GamePlay3a"));
    auto* host = engine::GameObject::create("Host")->addComponent<LoaderHost>();
    host->startRoutine(game::loadSceneRoutine("NoSuchScene"));
    frames(5);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "GamePlay3a");
    // The routine has to end on a bad name, not stay on the host waiting for a load that never
    // comes.
    EXPECT_EQ(host->routineCount(), 0u);
    EXPECT_EQ(engine::Log::count("\"NoSuchScene\" is not in the build's scene list"), 1u);
}

TEST_F(SceneLoaderRoutine, ScreenSwitchesStopAtTheFirstMissingReference) {
    auto* a = engine::GameObject::create("A");
    auto* b = engine::GameObject::create("B");
    auto* c = engine::GameObject::create("C");
    c->setActive(false);
    engine::Ref<engine::GameObject> missing;
    game::Switches s("MainMenu");
    // The chain runs left to right. a is switched off before the missing reference is met; after
    // it c stays hidden and b stays shown, since later steps are skipped.
    s.off(a, "a").off(missing, "gonePanel").on(c, "c").off(b, "b");
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(c->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(engine::Log::count("MainMenu: gonePanel is not set"), 1u);

    // Everything in the first group is switched off and everything in the second on. Naming c
    // twice does no harm.
    EXPECT_TRUE(game::switchScreens("Menu", {{a, b, "a", "b"}}, {c, c, "c", "c"}));
    EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(c->activeSelf());
}

}  // namespace

/*
 * Runs the game's opening on the real engine, from the Boot scene's wait through the splash bar to
 * the main menu, and checks the countdown that reveals a button. Time is fed in as fixed frames,
 * so each wait is stated as a number of frames. The captured log serves as the record of how many
 * loads took place. Cases that need an unusual bar speed or range build their own splash object
 * instead of loading the shipped scene.
 */
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/flow/splash.h"
#include "game/flow/start_game.h"
#include "tests/game/game_fixture.h"

namespace {

using BootFlow = GameFixture;

TEST_F(BootFlow, BootWaitsThreeSecondsOfGameTimeThenLoadsBuildPositionOne) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("Boot"));
    // 179 frames make 2.98 s, just short of the wait. Two more make 3.02 s, which leaves a frame
    // of slack for rounding in the summed time.
    frames(179);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Boot");
    frames(2);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Splash");
}

TEST_F(BootFlow, ATimeScaleOfZeroHoldsTheBootWait) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("Boot"));
    engine::Time::setTimeScale(0.0f);
    // Ten seconds' worth of frames add no game time at scale zero. Once the scale is back, the
    // full wait of about 180 frames still has to run, hence the limit of 200 below.
    frames(600);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Boot");
    engine::Time::setTimeScale(1.0f);
    EXPECT_TRUE(runUntilScene("Splash", 200));
}

TEST_F(BootFlow, SplashBarReachesThreeQuartersInAboutASecondAndAHalfThenOpensTheMenu) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("Splash"));
    int frame = 0;
    // The first "Load" in the log marks the moment the bar hands over. The 600-frame cap keeps a
    // bar that never gets there from hanging the test.
    while (engine::Log::count("Load") == 0 && frame < 600) {
        eng->frame(1.0 / 60.0);
        ++frame;
    }
    EXPECT_NEAR(frame / 60.0, 1.5, 0.05);
    EXPECT_TRUE(runUntilScene("MainMenu", 10));
    // Gives a repeated load half a second to show up before the counts are taken.
    frames(30);
    EXPECT_EQ(engine::Log::count("Load"), 1u);
    EXPECT_EQ(engine::Log::count("[engine] scene loaded: MainMenu"), 1u);
}

// A splash object built in code, to drive the bar with chosen ranges and speeds.
struct SplashRig {
    engine::Slider* bar;
    game::Splash* splash;
};

SplashRig makeSplash(float speed, float maxValue) {
    auto* barObject = engine::GameObject::create("Bar");
    auto* bar = barObject->addComponent<engine::Slider>();
    bar->maxValue = maxValue;
    auto* splash = engine::GameObject::create("Splash")->addComponent<game::Splash>();
    splash->slide = bar;
    splash->speed = speed;
    return {bar, splash};
}

TEST_F(BootFlow, TheMenuLoadStartsOnceEvenWhenTheBarJumpsPastThreeQuarters) {
    SplashRig rig = makeSplash(1000.0f, 1.0f);
    frames(1);
    // One frame at this speed would carry the bar far past its end, so the value is held at the
    // maximum and the bar is never seen near three quarters.
    EXPECT_FLOAT_EQ(rig.bar->value(), 1.0f);
    EXPECT_EQ(rig.splash->count, 1);
    EXPECT_TRUE(runUntilScene("MainMenu", 10));
    EXPECT_EQ(engine::Log::count("Load"), 1u);
    EXPECT_EQ(engine::Log::count("[engine] scene loaded: MainMenu"), 1u);
}

TEST_F(BootFlow, TheSplashStaysWhenTheBarCannotReachThreeQuarters) {
    struct Case {
        float speed;
        float maxValue;
    };
    // The first case never moves; the second moves but is capped at 0.7, below the 0.75 mark.
    for (const Case c : {Case{0.0f, 1.0f}, Case{5.0f, 0.7f}}) {
        engine::Log::clearCapture();
        SplashRig rig = makeSplash(c.speed, c.maxValue);
        frames(120);
        EXPECT_EQ(rig.splash->count, 0) << c.speed << " " << c.maxValue;
        EXPECT_EQ(engine::Log::count("Load"), 0u);
        // Both objects go before the next case, so its counts come from its own splash alone.
        engine::destroy(&rig.splash->gameObject());
        engine::destroy(&rig.bar->gameObject());
        frames(1);
    }
}

TEST_F(BootFlow, CountdownShowsWholeSecondsAndRevealsItsButton) {
    auto* label = engine::GameObject::create("Label")->addComponent<engine::Text>();
    auto* button = engine::GameObject::create("Button");
    button->setActive(false);
    auto* countdown = engine::GameObject::create("Countdown")->addComponent<game::StartGame>();
    countdown->startText = label;
    countdown->button = button;
    countdown->timeLeft = 1.6f;
    // About 1.5 s remain after this frame, shown as 2. Five more leave about 1.0, and the last
    // eleven run past the end, where the time is held at zero and not below.
    frames(1, 0.1);
    EXPECT_EQ(label->text, "2");
    frames(5, 0.1);
    EXPECT_EQ(label->text, "1");
    EXPECT_FALSE(button->activeSelf());
    frames(11, 0.1);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_FLOAT_EQ(countdown->timeLeft, 0.0f);
    EXPECT_EQ(label->text, "0");
}

TEST(WholeNumberText, RoundsHalfAwayFromZeroAndNeverShowsMinusZero) {
    struct Case {
        float value;
        const char* text;
    };
    // 2.5 tells rounding away from zero from rounding to even, which would give 2. NaN has no
    // whole number and shows as 0.
    const Case cases[] = {{2.5f, "3"},   {2.49f, "2"},  {0.4f, "0"}, {-0.016f, "0"},
                          {-0.6f, "-1"}, {10.0f, "10"}, {NAN, "0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::wholeNumberText(c.value), c.text) << c.value;
    }
}

}  // namespace

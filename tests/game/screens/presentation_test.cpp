/*
 * Checks the parts of the menu that act over time or through the game services: the billboard that
 * changes its picture on a timer, the sign-in at start, and the achievements button and view. The
 * tests build the few objects they need by hand in a fresh engine and step it frame by frame, so
 * delays turn into frame counts. GameServices is configured first, the objects then act on it, and
 * the outcome is read from its counters, the captured log or the objects that make up the view.
 * Services, log, screen size and render device are shared beyond one test, so the fixture puts
 * them into a known state before the test body runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_device.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"
#include "game/screens/ps_activate.h"
#include "game/screens/show_achievemnt.h"
#include "game/screens/texture_manager.h"
#include "platform/social/game_services.h"

namespace {

using platform::GameServices;

// A fresh engine with pointer input, the null device and signed-out game services.
class PresentationTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so device and eng are ready to use here. Both
    // sets of types are registered before any test adds a component. Turning stderr off keeps
    // expected messages out of the test output, while gameLog can still read the captured entries.
    PresentationTest() {
        engine::Screen::setSize(1280, 720);
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::registerUiTypes();
        game::registerGameTypes();
        engine::RenderDevice::setCurrent(device.get());
        eng.addSystem(&input);
        GameServices::instance().configure({});
    }
    // Runs before the members are destroyed, so the services are reset while the engine still
    // exists, and the current device is unset before the object it points to is freed.
    ~PresentationTest() override {
        GameServices::instance().configure({});
        engine::RenderDevice::setCurrent(nullptr);
        engine::Log::setStderrEnabled(true);
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            eng.frame(dt);
        }
    }
    // Game-side log lines, in order.
    static std::vector<std::string> gameLog() {
        std::vector<std::string> lines;
        for (const engine::LogEntry& e : engine::Log::entries()) {
            // Searching from position 0 backwards matches only at the start of the text, so a line
            // that merely mentions the engine's prefix further on is kept.
            if (e.text.rfind("[engine]", 0) != 0) {
                lines.push_back(e.text);
            }
        }
        return lines;
    }

    // Declared before eng so that it is destroyed after it; members go in reverse order.
    std::unique_ptr<engine::RenderDevice> device = engine::makeNullDevice();
    engine::Engine eng;
    engine::InputSystem input;
};

TEST_F(PresentationTest, TextureChainTimingAndCycle) {
    auto shared = std::make_shared<engine::Material>(nullptr);
    engine::GameObject* go = engine::GameObject::create("Billboard");
    go->addComponent<engine::MeshFilter>();
    auto* renderer = go->addComponent<engine::MeshRenderer>();
    renderer->sharedMaterials = {shared};
    auto* manager = go->addComponent<game::TextureManager>();
    for (int i = 0; i < 8; ++i) {
        manager->textures.push_back(std::make_shared<engine::Texture2D>(1 + i, 1));
    }
    // Frames of half a second, exact in binary, so due times land on frames.
    const double dt = 0.5;
    // The first frame lets the manager start, and the times below count from its end.
    frames(1, dt);
    const double started = engine::Time::timeAsDouble();
    struct Change {
        double at;
        int entry;
    };
    std::vector<Change> changes;
    std::shared_ptr<engine::Texture> shown;
    // Runs for 493 s, one second past the last expected change at 492 s. A next change, 60 s after
    // that one, would fall outside the run.
    while (engine::Time::timeAsDouble() - started < 60 + 426 + 6 + 1) {
        frames(1, dt);
        // Read through material(), the renderer's own material, because the one in sharedMaterials
        // is expected to stay untouched.
        const auto now = renderer->material()->mainTexture();
        // shown starts as null, like the picture of the new material, so the empty time before the
        // first change is not recorded.
        if (now != shown) {
            shown = now;
            // Stays -1 for a picture that is not in the list, which matches no expected entry.
            int entry = -1;
            for (int i = 0; i < 8; ++i) {
                if (manager->textures[static_cast<size_t>(i)] == now) {
                    entry = i;
                }
            }
            changes.push_back({engine::Time::timeAsDouble() - started, entry});
        }
    }
    // Entry 0 comes after 60 s and stays for 6 s, and entries 1 to 7 stay for 60 s each: entry 7
    // appears at 66 + 6 x 60 = 426. Entry 0 is back at 486, so a full cycle takes 6 + 7 x 60 = 426
    // s.
    const std::vector<Change> expected = {{60, 0},  {66, 1},  {126, 2}, {186, 3}, {246, 4},
                                          {306, 5}, {366, 6}, {426, 7}, {486, 0}, {492, 1}};
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(changes[k].at, expected[k].at) << k;
        EXPECT_EQ(changes[k].entry, expected[k].entry) << k;
    }
    EXPECT_EQ(shared->mainTexture(), nullptr) << "the shared material keeps its picture";
    // What it took at start is there for the scene and the debug dump to see.
    const std::vector<std::string> fields = engine::fieldNames(*manager);
    for (const char* name : {"textures", "obj", "rend"}) {
        EXPECT_NE(std::find(fields.begin(), fields.end(), name), fields.end()) << name;
    }
}

TEST_F(PresentationTest, ShortTextureListEndsTheChain) {
    engine::GameObject* go = engine::GameObject::create("Billboard");
    auto* renderer = go->addComponent<engine::MeshRenderer>();
    renderer->sharedMaterials = {std::make_shared<engine::Material>(nullptr)};
    auto* manager = go->addComponent<game::TextureManager>();
    manager->textures = {std::make_shared<engine::Texture2D>(1, 1),
                         std::make_shared<engine::Texture2D>(2, 1)};
    frames(1, 0.5);
    // 400 frames of half a second are 200 s. Entry 1 appears at 66 s and a third entry would be
    // due at 126 s, so the chain has met the end of the list by now and must have kept the last
    // picture.
    frames(2 * 200, 0.5);
    EXPECT_EQ(renderer->material()->mainTexture(), manager->textures[1]);
}

TEST_F(PresentationTest, SignInAtStartLogsAndWaitsForTheConfiguredResult) {
    struct Case {
        bool signedIn;
        bool succeeds;
        std::vector<std::string> log;
    };
    // Signed in already means one line and no attempt, so the succeeds value has no effect in the
    // last row. Otherwise two lines come at once and the third, with the result, after the delay.
    const Case cases[] = {
        {false, true, {"IsSignIn False", "in SignIN", "Authenticated True"}},
        {false, false, {"IsSignIn False", "in SignIN", "Authenticated False"}},
        {true, true, {"IsSignIn True"}},
    };
    for (const Case& c : cases) {
        GameServices::Config config;
        config.signedInAtStart = c.signedIn;
        config.signInSucceeds = c.succeeds;
        config.signInDelaySeconds = 2.0f;
        GameServices::instance().configure(config);
        // Cleared for each case, so that the log is compared with this case's lines alone.
        engine::Log::clearCapture();
        engine::GameObject* go = engine::GameObject::create("Services");
        go->addComponent<game::PSActivate>();
        // Simulated time holds the result back until the delay has passed, pause or not.
        engine::Time::setTimeScale(0.0f);
        // One second of the two-second delay. The lines written at once are there and the result
        // is not, so the count is 2, or 1 when already signed in.
        frames(60);
        EXPECT_EQ(gameLog().size(), std::min<size_t>(c.log.size(), 2));
        // Brings the total to 122 frames, about 2.03 s, just past the delay.
        frames(62);
        // The time scale is not part of the fixture, so it is put back here; otherwise later code
        // would run paused.
        engine::Time::setTimeScale(1.0f);
        EXPECT_EQ(gameLog(), c.log);
        EXPECT_EQ(GameServices::instance().isSignedIn(), c.signedIn || c.succeeds);
        engine::destroyImmediate(go);
    }
}

// An achievements button 2 x 1 units at (3, 0) in front of an orthographic menu camera that
// shows 10 units top to bottom on a 1280 x 720 screen (72 pixels a unit).
class AchievementButtonTest : public PresentationTest {
protected:
    AchievementButtonTest() {
        engine::GameObject* cam = engine::GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        // Set back from the button, which lies at depth 0, so that the camera has it in front.
        cam->transform().setPosition({0, 0, -10});
        auto* camera = cam->addComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5.0f;
        engine::GameObject* button = engine::GameObject::create("Achievements");
        button->transform().setPosition({3, 0, 0});
        // At 72 pixels a unit the collider covers 144 x 72 pixels, which is 72 to either side of
        // the centre and 36 above and below it.
        button->addComponent<game::ShowAchievemnt>()->colliderSize = {2, 1};
        frames(1);
    }
    // Press and release go into separate frames, so that the button is seen down for a frame and
    // the next call is a new press. One call therefore advances time by two frames.
    void press(float x, float y) {
        engine::Input::queueMouseButton(0, true, {x, y});
        frames(1);
        engine::Input::queueMouseButton(0, false, {x, y});
        frames(1);
    }
    // The button's centre on screen: 640 is the middle of the 1280 pixel width, and 3 units to the
    // right make it 856. Its height is the middle of the screen, 360.
    static constexpr float kButtonX = 640 + 3 * 72;
};

TEST_F(AchievementButtonTest, PressesOutsideTheColliderDoNothing) {
    // The middle of the screen, then 80 pixels to the side where the collider ends at 72, then 40
    // pixels along the height where it ends at 36. The last two each miss on one axis only.
    const float misses[][2] = {{640, 360}, {kButtonX + 80, 360}, {kButtonX, 360 - 40}};
    for (const auto& p : misses) {
        press(p[0], p[1]);
    }
    frames(200);
    // The first check would catch a sign-in still waiting for its result, the second one that had
    // finished and opened the view.
    EXPECT_FALSE(GameServices::instance().signInPending());
    EXPECT_EQ(GameServices::instance().achievementsShownCount(), 0);
}

TEST_F(AchievementButtonTest, SignedInPressOpensTheViewAtOnce) {
    GameServices::Config config;
    config.signedInAtStart = true;
    GameServices::instance().configure(config);
    // 60 and 30 pixels off the centre, still inside the limits of 72 and 36, so a press near the
    // corner has to count as well.
    press(kButtonX + 60, 360 + 30);
    EXPECT_EQ(GameServices::instance().achievementsShownCount(), 1);
    EXPECT_TRUE(GameServices::instance().achievementsShown());
    EXPECT_FALSE(GameServices::instance().signInPending());
    // No sign-in ran, so there is no Authenticated line with its result.
    EXPECT_TRUE(gameLog().empty());
}

TEST_F(AchievementButtonTest, SignedOutPressSignsInThenOpensTheViewWhateverTheResult) {
    for (bool succeeds : {false, true}) {
        GameServices::Config config;
        config.signInSucceeds = succeeds;
        config.signInDelaySeconds = 1.0f;
        // This also sets the shown count back to 0, which the second case relies on, since the
        // first one ended with 1.
        GameServices::instance().configure(config);
        // The view the last case opened goes at the end of a frame; until then it covers the
        // button.
        frames(1);
        engine::Log::clearCapture();
        press(kButtonX, 360);
        EXPECT_EQ(GameServices::instance().achievementsShownCount(), 0);
        // With the two frames inside press this makes 62, just over the one-second delay.
        frames(60);
        EXPECT_EQ(GameServices::instance().achievementsShownCount(), 1);
        EXPECT_EQ(gameLog(), (std::vector<std::string>{std::string("Authenticated ") +
                                                       (succeeds ? "True" : "False")}));
    }
}

// The menu's achievements button on a screen held upright: the hotspot follows the drawn button
// through the press camera, and a panel drawn over part of the button keeps its presses.
TEST_F(PresentationTest, AchievementButtonUprightTakesPressesOnlyWhereItIsDrawnUncovered) {
    engine::Screen::setSize(720, 1280);
    // Signed in from the start, so a hit opens the view within the press and there is no delay to
    // wait for.
    GameServices::instance().configure({.signedInAtStart = true});
    engine::GameObject* canvasObject = engine::GameObject::create("Canvas");
    auto* canvas = canvasObject->addComponent<engine::Canvas>();
    // The reference size equals the screen size, so one canvas unit is one pixel and the numbers
    // below can be read as screen distances.
    canvas->portraitReferenceResolution = {720, 1280};
    // Places a drawn rectangle by its centre, measured from the middle of the parent with y
    // pointing up. Screen y points down, so -150 lands at 640 + 150 = 790. Objects placed later
    // under the same parent are drawn over earlier ones.
    const auto place = [](const char* name, engine::GameObject* parent, engine::Vector2 at,
                          engine::Vector2 size) {
        engine::GameObject* go = engine::GameObject::create(name, &parent->transform());
        auto* rect = go->addComponent<engine::RectTransform>();
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->anchoredPosition = at;
        rect->sizeDelta = size;
        go->addComponent<engine::Image>();
        return go;
    };
    // 230 x 120 centred 150 below the middle: x 245..475, y 730..850 on screen.
    engine::GameObject* button = place("Achievements", canvasObject, {0, -150}, {230, 120});
    engine::GameObject* cam = engine::GameObject::create("PressCamera", &button->transform());
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    auto* camera = cam->addComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 360.0f;
    engine::GameObject* hotspot = engine::GameObject::create("Hotspot", &button->transform());
    auto* show = hotspot->addComponent<game::ShowAchievemnt>();
    // Ties the hotspot to the drawn button, so that presses are judged by where that object
    // appears on screen.
    show->button = button;
    // A panel over the button's lower half, drawn after it.
    place("Panel", canvasObject, {0, -240}, {720, 180});
    frames(1);

    // Returns the total number of views opened so far and not the result of this press alone, so
    // the 1 expected at the end also says that neither earlier press opened one.
    const auto press = [this](float x, float y) {
        engine::Input::queueMouseButton(0, true, {x, y});
        frames(1);
        engine::Input::queueMouseButton(0, false, {x, y});
        frames(1);
        return GameServices::instance().achievementsShownCount();
    };
    EXPECT_EQ(press(360, 630), 0) << "above the button";
    // The panel is centred at 640 + 240 = 880 and 180 high, so it covers 790 to 970. 830 lies
    // within both the panel and the button, while 740 in the next check lies above the panel and
    // 10 pixels inside the button's top edge.
    EXPECT_EQ(press(360, 830), 0) << "on the panel over the button";
    EXPECT_EQ(press(250, 740), 1) << "on the button's uncovered corner";
}

TEST_F(PresentationTest, AchievementsViewListsAchievementsUntilClosed) {
    struct Case {
        bool signedIn;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {true, {"First Climb", "Hill Master", "Collector", "Road Trip"}},
        {false, {"Sign in to see your achievements"}},
    };
    for (const Case& c : cases) {
        GameServices::Config config;
        config.signedInAtStart = c.signedIn;
        GameServices::instance().configure(config);
        GameServices::instance().showAchievementsUI();
        frames(1);
        engine::GameObject* view = engine::GameObject::find("Game Services Achievements");
        ASSERT_NE(view, nullptr);
        std::vector<std::string> texts;
        for (const engine::Text* t : view->getComponentsInChildren<engine::Text>()) {
            texts.push_back(t->text);
        }
        for (const std::string& row : c.rows) {
            // Looks for the title anywhere in the text, because a row may carry more than its
            // title, such as the mark for an unlocked achievement.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find(row) != std::string::npos;
            })) << row;
        }
        // The exact number also fails a view that shows extra rows, which the search above would
        // let through.
        EXPECT_EQ(texts.size(), c.rows.size() + 2) << "title and Close besides the rows";
        view->getComponentsInChildren<engine::Button>().front()->click();
        // The view goes at the end of a frame, so one has to pass before it can no longer be
        // found.
        frames(1);
        EXPECT_FALSE(GameServices::instance().achievementsShown());
        EXPECT_EQ(engine::GameObject::find("Game Services Achievements"), nullptr);
    }
}

}  // namespace

namespace {

// The view marks what the player's stored progress has earned, and only that.
TEST_F(PresentationTest, AchievementsViewMarksTheOnesAlreadyUnlocked) {
    // Progress written here goes into a store of the test's own, held in memory. It has to live
    // for as long as Settings uses it.
    auto store = engine::SettingsStore::inMemory();
    engine::Settings::use(store.get());
    // Nine wins and vehicles 2 to 6 are each one step short. The tenth win and Vehicle7, stored
    // further down, are what turn the two rows that start out locked.
    engine::Settings::setInt("wincount", 9);
    engine::Settings::setInt("UnlockedLevel", 5);
    for (int k = 2; k <= 6; ++k) {
        engine::Settings::setInt("Vehicle" + std::to_string(k), 1);
    }
    GameServices::instance().configure({.signedInAtStart = true});
    // Asks for the view again on each call, even while it is up, and reads the row after a frame,
    // so the text has to follow the progress stored at that moment. The fallback text does not end
    // with the mark, so a missing row fails wherever an unlocked one is expected.
    const auto rowOf = [this](const std::string& title) {
        GameServices::instance().showAchievementsUI();
        frames(1);
        const engine::GameObject* view = engine::GameObject::find("Game Services Achievements");
        for (const engine::Text* t : view->getComponentsInChildren<engine::Text>()) {
            if (t->text.starts_with(title)) {
                return t->text;
            }
        }
        return std::string("no row");
    };
    const struct {
        const char* title;
        bool unlocked;
    } before[] = {
        {"First Climb", true}, {"Hill Master", false}, {"Collector", false}, {"Road Trip", true}};
    for (const auto& c : before) {
        EXPECT_EQ(rowOf(c.title).ends_with("(unlocked)"), c.unlocked) << rowOf(c.title);
    }
    // The tenth win and the last vehicle.
    engine::Settings::setInt("wincount", 10);
    engine::Settings::setInt("Vehicle7", 1);
    EXPECT_TRUE(rowOf("Hill Master").ends_with("(unlocked)"));
    EXPECT_TRUE(rowOf("Collector").ends_with("(unlocked)"));
    // Takes the view down and lets a frame finish that, while the store it was filled from is
    // still in use.
    GameServices::instance().hideAchievementsUI();
    frames(1);
    // Settings has to let go of the store before it is freed at the end of this scope.
    engine::Settings::use(nullptr);
}

}  // namespace

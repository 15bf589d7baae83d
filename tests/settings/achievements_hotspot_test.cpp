#include <optional>

#include "engine/ui/ui_frame.h"
#include "game/game_types.h"
#include "platform/social/game_services.h"
#include "tests/settings/panel_scene.h"
#include "tests/settings/settings_fixture.h"

namespace {

using platform::GameServices;

// The shipped main-menu achievements button: its press area follows the drawn button, whose
// place on screen the canvas moves with the display's shape.
class AchievementsHotspotTest : public SettingsTest {
protected:
    AchievementsHotspotTest() { game::registerGameTypes(); }
    // The services object is shared by the whole process, so the signed-in setup is replaced by an
    // empty one for whatever test runs next.
    ~AchievementsHotspotTest() override { GameServices::instance().configure({}); }

    // Press and release each get a frame of their own, so the interface sees the button go down
    // before it comes up.
    void press(engine::Vector2 at) {
        engine::Input::queueMouseButton(0, true, at);
        frames(1);
        engine::Input::queueMouseButton(0, false, at);
        frames(1);
    }
};

TEST_F(AchievementsHotspotTest, PressAreaLinesUpWithTheButtonAtEveryAspect) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1920, 1080}, {1024, 768}, {1080, 1920}, {2560, 1080}, {1280, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine::Screen::setSize(c.width, c.height);
        engine::GameObject* button = loadPrefabOnCanvas("menu/Achievements");
        ASSERT_NE(button, nullptr);
        frames(1);
        const std::optional<engine::UiRect> rect = engine::uiScreenRect(*button);
        ASSERT_TRUE(rect);
        GameServices::instance().configure({.signedInAtStart = true});
        // Just outside each edge, then just inside each corner.
        const float m = 3.0f;
        const engine::Vector2 misses[] = {{rect->x - m, rect->center().y},
                                          {rect->right() + m, rect->center().y},
                                          {rect->center().x, rect->y - m},
                                          {rect->center().x, rect->bottom() + m}};
        for (const engine::Vector2& p : misses) {
            press(p);
        }
        EXPECT_EQ(GameServices::instance().achievementsShownCount(), 0);
        const engine::Vector2 hits[] = {
            rect->center(), {rect->x + m, rect->y + m}, {rect->right() - m, rect->bottom() - m}};
        // The view each press opens covers the button, so it is closed before the next.
        for (const engine::Vector2& p : hits) {
            press(p);
            GameServices::instance().hideAchievementsUI();
            frames(1);
        }
        EXPECT_EQ(GameServices::instance().achievementsShownCount(), 3);
    }
}

}  // namespace

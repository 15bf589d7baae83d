// The driving level's screens as a phone shows them, held either way: the ad banner leaves every
// label and control clear, every label fits its rectangle, and held upright every label is
// readable and every control big enough to tap, on screen and clear of the others.
#include <string>
#include <vector>

#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/driving/game_play.h"
#include "platform/ads/ad_overlay.h"
#include "tests/game/ui_layout_checks.h"

namespace {

// The panels each screen shows over the driving view; the rest are hidden.
struct DrivingScreen {
    const char* name;
    std::vector<const char*> shown;
};
const char* const kPanels[] = {"/Canvas/PlayNow",  "/Canvas/Controls",  "/Canvas/GameComplete",
                               "/Canvas/GameOver", "/Canvas/PauseMenu", "/Canvas/Loading"};
const DrivingScreen kScreens[] = {
    {"objective", {"/Canvas/PlayNow"}},
    {"driving", {"/Canvas/Controls"}},
    {"pause menu", {"/Canvas/PauseMenu"}},
    {"pause menu settings", {"/Canvas/PauseMenu", "/Canvas/PauseMenu/SettingsPanel"}},
    {"game over", {"/Canvas/GameOver"}},
    {"level complete", {"/Canvas/GameComplete"}},
    {"loading", {"/Canvas/Loading"}},
};

class DrivingLayout : public DrivingScene {
protected:
    void TearDown() override {
        platform::AdOverlay::remove(banner);
        DrivingScene::TearDown();
        engine::Screen::setSize(1280, 720);
    }

    void show(const DrivingScreen& screen, ui_layout::Size size) {
        engine::Screen::setSize(size.width, size.height);
        for (const char* path : kPanels) {
            at(path)->setActive(false);
        }
        for (const char* path : screen.shown) {
            at(path)->setActive(true);
        }
        if (!banner) {
            banner = platform::AdOverlay::banner("Ad", [] {});
        }
        // Long enough for the HUD's goal pointer to show and write its distance.
        frames(20);
    }
    static engine::GameObject* at(const char* path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }

    engine::Ref<engine::GameObject> banner;
};

// One load of the 4 km world serves every screen and both ways of holding the phone.
TEST_F(DrivingLayout, TheBannerCoversNoLabelOrControlAndEveryLabelFitsAndReads) {
    ASSERT_TRUE(startLevel(12, 1));
    for (const DrivingScreen& screen : kScreens) {
        for (const ui_layout::Size& size : ui_layout::kSizes) {
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            show(screen, size);
            ui_layout::expectClearOfBanner(*banner, 1);
            ui_layout::expectLabelsFit();
            if (ui_layout::portrait(size)) {
                ui_layout::expectReadableAndTappable();
                ui_layout::expectOnScreenAndApart();
            }
        }
    }
}

}  // namespace

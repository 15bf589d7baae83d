// The menu screens as laid out on a phone held either way: the ad banner leaves every title and
// control clear, every label fits the rectangle it is drawn in, and held upright every label is
// readable and every control big enough to tap, on screen and clear of the others.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/world.h"
#include "engine/render/device/render_device.h"
#include "platform/ads/ad_overlay.h"
#include "platform/social/game_services.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ui_layout_checks.h"

namespace {

// The platform's achievements view over the menu: every one of the game's achievements, two of
// them unlocked, or the line asking to sign in.
enum class Achievements { None, SignedIn, SignedOut };

// The objects each screen shows on top of the menu scene's default state.
struct MenuScreen {
    const char* name;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    Achievements achievements = Achievements::None;
    // Every level unlocked and won in ten minutes, so each button shows its widest record.
    bool everyLevelWon = false;
};
const MenuScreen kScreens[] = {
    {"main menu", {}, {}},
    {"garage",
     {"/Canvas/GaragePanel", "/GarageScript"},
     {"/Canvas/MainMenuPanel", "/MainMenuScript"}},
    {"level selection",
     {"/Canvas/LevelSelectionPanel", "/LevelSelectionScript"},
     {"/Canvas/MainMenuPanel", "/MainMenuScript"}},
    {"level selection, every level won",
     {"/Canvas/LevelSelectionPanel", "/LevelSelectionScript"},
     {"/Canvas/MainMenuPanel", "/MainMenuScript"},
     Achievements::None,
     true},
    {"settings", {"/Canvas/MainMenuPanel/SettingsPanel"}, {}},
    {"loading", {"/Canvas/LoadingPanel"}, {}},
    {"achievements", {}, {}, Achievements::SignedIn},
    {"achievements, signed out", {}, {}, Achievements::SignedOut},
};

class MenuLayout : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::RenderDevice::setCurrent(device.get());
    }
    void TearDown() override {
        platform::AdOverlay::remove(banner);
        platform::GameServices::instance().configure({});
        frames(1);
        GameFixture::TearDown();
        engine::RenderDevice::setCurrent(nullptr);
        engine::Screen::setSize(1280, 720);
    }

    // Loads the menu scene at `size` with `screen` up and the banner on top.
    void open(const MenuScreen& screen, ui_layout::Size size) {
        engine::Screen::setSize(size.width, size.height);
        if (screen.everyLevelWon) {
            engine::Settings::setInt("UnlockedLevel", 16);
            for (int level = 1; level <= 16; ++level) {
                engine::Settings::setInt("BestTime" + std::to_string(level), 599990);
                engine::Settings::setInt("Medal" + std::to_string(level), 3);
            }
        }
        if (screen.achievements == Achievements::SignedIn) {
            engine::Settings::setInt("wincount", 1);
            engine::Settings::setInt("UnlockedLevel", 5);
        }
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        frames(1);
        for (const char* path : screen.hidden) {
            object(path)->setActive(false);
        }
        for (const char* path : screen.shown) {
            object(path)->setActive(true);
        }
        if (screen.achievements != Achievements::None) {
            platform::GameServices::instance().configure(
                {.signedInAtStart = screen.achievements == Achievements::SignedIn});
            platform::GameServices::instance().showAchievementsUI();
        }
        platform::AdOverlay::remove(banner);
        banner = platform::AdOverlay::banner("Ad", [] {});
        frames(2);
    }
    static engine::GameObject* object(const char* path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }

    std::unique_ptr<engine::RenderDevice> device = engine::makeNullDevice();
    engine::Ref<engine::GameObject> banner;
};

TEST_F(MenuLayout, TheBannerCoversNoTitleOrControlOnAnyMenuScreen) {
    for (const MenuScreen& screen : kScreens) {
        for (const ui_layout::Size& size : ui_layout::kSizes) {
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            open(screen, size);
            ui_layout::expectClearOfBanner(*banner);
        }
    }
}

TEST_F(MenuLayout, EveryLabelFitsItsRectangle) {
    for (const MenuScreen& screen : kScreens) {
        for (const ui_layout::Size& size : ui_layout::kSizes) {
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            open(screen, size);
            ui_layout::expectLabelsFit();
        }
    }
}

TEST_F(MenuLayout, InPortraitEveryLabelReadsAndEveryControlIsTappableOnScreenAndApart) {
    for (const MenuScreen& screen : kScreens) {
        for (const ui_layout::Size& size : ui_layout::kSizes) {
            if (!ui_layout::portrait(size)) {
                continue;
            }
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            open(screen, size);
            ui_layout::expectReadableAndTappable();
            ui_layout::expectOnScreenAndApart();
        }
    }
}

}  // namespace

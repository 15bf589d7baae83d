// The menu screens as laid out on a phone held either way: the ad banner leaves every title and
// control clear, and every label fits the rectangle it is drawn in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/render_device.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_frame.h"
#include "game_fixture.h"
#include "platform/ads/ad_overlay.h"
#include "platform/social/game_services.h"

namespace {

struct Size {
    int width, height;
};
const Size kSizes[] = {{1280, 720}, {720, 1280}};

// The objects each screen shows on top of the menu scene's default state.
struct MenuScreen {
    const char* name;
    // Paths that open() switches on and off, hiding before showing. Settings hides nothing because
    // its panel is a child of MainMenuPanel, which must stay active for the panel to be visible.
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    bool achievementsView = false;
};
const MenuScreen kScreens[] = {
    {"main menu", {}, {}},
    {"garage",
     {"/Canvas/GaragePanel", "/GarageScript"},
     {"/Canvas/MainMenuPanel", "/MainMenuScript"}},
    {"level selection",
     {"/Canvas/LevelSelectionPanel", "/LevelSelectionScript"},
     {"/Canvas/MainMenuPanel", "/MainMenuScript"}},
    {"settings", {"/Canvas/MainMenuPanel/SettingsPanel"}, {}},
    {"loading", {"/Canvas/LoadingPanel"}, {}},
    {"achievements", {}, {}, true},
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: if a spans x 0
// to 100 and b starts at 100, b.x < a.right() is 100 < 100, which is false.
bool overlaps(const engine::UiRect& a, const engine::UiRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool insideOverlay(const engine::GameObject& go, const engine::GameObject& overlay) {
    for (const engine::Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (&t->gameObject() == &overlay) {
            return true;
        }
    }
    return false;
}

// The nearest canvas wins: the search starts at the object itself and climbs, and gives null when
// it passes the root without finding one.
const engine::Canvas* canvasOf(const engine::GameObject& go) {
    for (const engine::Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (const auto* c = t->gameObject().getComponent<engine::Canvas>()) {
            return c;
        }
    }
    return nullptr;
}

class MenuLayout : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::RenderDevice::setCurrent(device.get());
    }
    void TearDown() override {
        platform::AdOverlay::remove(banner);
        // The services are a shared instance, so the signed-in setup of the achievements screen is
        // replaced by default options here instead of reaching the next test.
        platform::GameServices::instance().configure({});
        frames(1);
        GameFixture::TearDown();
        // The device is a member that dies with the fixture, so the global pointer to it is
        // cleared before then, but only after the base fixture has shut down.
        engine::RenderDevice::setCurrent(nullptr);
        // The screen size is global and the tests end on portrait, the last entry in kSizes, so
        // the landscape size is put back.
        engine::Screen::setSize(1280, 720);
    }

    // Loads the menu scene at `size` with `screen` up and the banner on top.
    void open(const MenuScreen& screen, Size size) {
        engine::Screen::setSize(size.width, size.height);
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        frames(1);
        for (const char* path : screen.hidden) {
            object(path)->setActive(false);
        }
        for (const char* path : screen.shown) {
            object(path)->setActive(true);
        }
        // This view is raised by the game services and not by a scene panel, so no path lists it;
        // the services are set up as signed in before it is shown.
        if (screen.achievementsView) {
            platform::GameServices::instance().configure({.signedInAtStart = true});
            platform::GameServices::instance().showAchievementsUI();
        }
        // open() runs once for each screen and size, so the banner of the previous pass is taken
        // down before a new one is made.
        platform::AdOverlay::remove(banner);
        banner = platform::AdOverlay::banner("Ad", [] {});
        frames(2);
    }
    static engine::GameObject* object(const char* path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    // Every visible label and control outside the banner, with its screen rectangle.
    std::vector<std::pair<engine::GameObject*, engine::UiRect>> labelsAndControls() const {
        std::vector<std::pair<engine::GameObject*, engine::UiRect>> out;
        engine::World::current().visitAll(false, [&](engine::GameObject& go) {
            // Reads the banner, so open() must have run first. The banner's own objects are left
            // out, since the checks are about the menu beneath it.
            if (!go.activeInHierarchy() || insideOverlay(go, *banner.get())) {
                return true;
            }
            auto* text = go.getComponent<engine::Text>();
            // A text counts only when it is enabled and not empty; a selectable counts whatever
            // its text.
            const bool label = text != nullptr && text->enabled() && !text->text.empty();
            if (label || go.getComponent<engine::Selectable>() != nullptr) {
                if (const std::optional<engine::UiRect> r = engine::uiScreenRect(go)) {
                    out.emplace_back(&go, *r);
                }
            }
            return true;
        });
        return out;
    }

    std::unique_ptr<engine::RenderDevice> device = engine::makeNullDevice();
    engine::Ref<engine::GameObject> banner;
};

TEST_F(MenuLayout, TheBannerCoversNoTitleOrControlOnAnyMenuScreen) {
    for (const MenuScreen& screen : kScreens) {
        for (const Size& size : kSizes) {
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            open(screen, size);
            const std::optional<engine::UiRect> ad =
                engine::uiScreenRect(banner->transform().child(0)->gameObject());
            ASSERT_TRUE(ad);
            const auto items = labelsAndControls();
            // Guards against passing on an empty screen: with nothing collected the loop below
            // would check nothing, so at least four items are required.
            EXPECT_GT(items.size(), 3u);
            for (const auto& [go, rect] : items) {
                EXPECT_FALSE(overlaps(rect, *ad)) << engine::objectPath(*go);
            }
        }
    }
}

TEST_F(MenuLayout, EveryLabelFitsItsRectangle) {
    for (const MenuScreen& screen : kScreens) {
        for (const Size& size : kSizes) {
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            open(screen, size);
            for (const auto& [go, rect] : labelsAndControls()) {
                const auto* text = go->getComponent<engine::Text>();
                if (text == nullptr || text->wrap) {
                    continue;
                }
                // The rectangle is in screen units, so the text is laid out at its canvas's scale
                // to be measured in the same units.
                const float scale = canvasOf(*go)->scaleFactor();
                for (const engine::TextLine& line : text->layout(rect, scale).lines) {
                    // One unit of slack: a rectangle 200 wide accepts a line up to 201.
                    EXPECT_LE(line.width, rect.width + 1.0f)
                        << engine::objectPath(*go) << " \"" << line.text << "\"";
                }
            }
        }
    }
}

}  // namespace

#include "platform/social/achievements_overlay.h"

#include <string>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/portrait_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace platform {
namespace {

// Held by the engine's context.
struct LiveOverlay {
    engine::Ref<engine::GameObject> value{};
};

engine::Ref<engine::GameObject>& overlay() {
    return engine::Context::current().state<LiveOverlay>().value;
}

// Where a label sits and how big it reads, one way for a screen held sideways and one for a
// phone held upright.
struct Place {
    float y;
    int fontSize;
};

// Held upright the view is laid out on a 720 px wide reference, so that on a 360 px phone every
// line reads at 12 px or more and the Close button takes a thumb.
constexpr engine::Vector2 kPortraitReference{720, 1280};
constexpr engine::Vector2 kPortraitPanel{680, 660};
constexpr engine::Vector2 kPortraitLabel{640, 60};
constexpr engine::Vector2 kPortraitClose{280, 104};

void holdUpright(engine::GameObject& go, engine::Vector2 position, engine::Vector2 size,
                 int fontSize = 0) {
    auto* upright = go.addComponent<engine::PortraitLayout>();
    upright->anchoredPosition = position;
    upright->sizeDelta = size;
    upright->fontSize = fontSize;
}

engine::Text* label(const std::string& name, engine::GameObject& parent, Place sideways,
                    Place upright, const std::string& text, engine::Color colour) {
    engine::GameObject* go = engine::createUiObject(name, parent, {0.5f, 1.0f}, {0.5f, 1.0f},
                                                    {0, sideways.y}, {640, 56});
    auto* t = go->addComponent<engine::Text>();
    t->text = text;
    t->fontSize = sideways.fontSize;
    t->color = colour;
    t->alignment = engine::TextAnchor::MiddleCenter;
    holdUpright(*go, {0, upright.y}, kPortraitLabel, upright.fontSize);
    return t;
}

}  // namespace

void AchievementsOverlay::show(const std::vector<Achievement>& achievements, bool signedIn) {
    hide();
    engine::GameObject* root = engine::GameObject::create(kObjectName);
    // Built inactive, so each part's upright layout is complete when it first takes effect.
    root->setActive(false);
    engine::dontDestroyOnLoad(root);
    overlay() = root;
    auto* canvas = root->addComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->portraitReferenceResolution = kPortraitReference;
    // A dim full-screen backdrop that also keeps taps off the game beneath.
    engine::GameObject* shade =
        engine::createUiObject("Shade", *root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    shade->addComponent<engine::Image>()->color = {0.0f, 0.0f, 0.0f, 0.6f};
    engine::GameObject* panel =
        engine::createUiObject("Panel", *root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 560});
    panel->addComponent<engine::Image>()->color = {0.12f, 0.14f, 0.18f, 0.95f};
    holdUpright(*panel, {0, 0}, kPortraitPanel);
    const engine::Color white{1, 1, 1, 1};
    label("Title", *panel, {-50, 40}, {-56, 44}, "Achievements", white);
    if (!signedIn) {
        label("SignedOut", *panel, {-150, 28}, {-170, 30}, "Sign in to see your achievements",
              white);
    } else {
        float y = -120;
        float uprightY = -140;
        for (size_t i = 0; i < achievements.size(); ++i) {
            const Achievement& a = achievements[i];
            const bool unlocked = a.isUnlocked();
            const engine::Color colour = unlocked ? engine::Color{1.0f, 0.85f, 0.3f, 1.0f}
                                                  : engine::Color{0.6f, 0.6f, 0.6f, 1.0f};
            label("Achievement " + std::to_string(i + 1), *panel, {y, 26}, {uprightY, 28},
                  a.title + " - " + a.description + (unlocked ? "  (unlocked)" : "  (locked)"),
                  colour);
            y -= 64;
            uprightY -= 76;
        }
    }
    engine::GameObject* close =
        engine::createUiObject("Close", *panel, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 60}, {220, 72});
    close->addComponent<engine::Image>()->color = {0.25f, 0.55f, 0.9f, 1.0f};
    holdUpright(*close, {0, 76}, kPortraitClose);
    // The button is the overlay's own, so its handler goes with it.
    close->addComponent<engine::Button>()->onClick.subscribeForever(
        [] { AchievementsOverlay::hide(); });
    label("CloseText", *close, {-36, 28}, {-52, 36}, "Close", white);
    root->setActive(true);
}

void AchievementsOverlay::hide() {
    if (engine::GameObject* root = overlay().get()) {
        engine::destroy(root);
    }
    // Clearing the reference makes shown() false at once, whenever the engine actually removes the
    // object. With no view up, hide() changes nothing.
    overlay() = nullptr;
}

bool AchievementsOverlay::shown() {
    return static_cast<bool>(overlay());
}

}  // namespace platform

#include "platform/social/achievements_overlay.h"

#include <string>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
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

engine::Text* label(const std::string& name, engine::GameObject& parent, float y,
                    const std::string& text, int size, engine::Color colour) {
    engine::GameObject* go =
        engine::createUiObject(name, parent, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, y}, {640, 56});
    auto* t = go->addComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = colour;
    t->alignment = engine::TextAnchor::MiddleCenter;
    return t;
}

}  // namespace

void AchievementsOverlay::show(const std::vector<Achievement>& achievements, bool signedIn) {
    hide();
    engine::GameObject* root = engine::GameObject::create(kObjectName);
    engine::dontDestroyOnLoad(root);
    overlay() = root;
    root->addComponent<engine::Canvas>()->sortingOrder = kSortingOrder;
    // A dim full-screen backdrop that also keeps taps off the game beneath.
    engine::GameObject* shade =
        engine::createUiObject("Shade", *root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    shade->addComponent<engine::Image>()->color = {0.0f, 0.0f, 0.0f, 0.6f};
    engine::GameObject* panel =
        engine::createUiObject("Panel", *root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 560});
    panel->addComponent<engine::Image>()->color = {0.12f, 0.14f, 0.18f, 0.95f};
    const engine::Color white{1, 1, 1, 1};
    label("Title", *panel, -50, "Achievements", 40, white);
    if (!signedIn) {
        label("SignedOut", *panel, -150, "Sign in to see your achievements", 28, white);
    } else {
        float y = -120;
        for (size_t i = 0; i < achievements.size(); ++i) {
            const Achievement& a = achievements[i];
            const bool unlocked = a.isUnlocked();
            const engine::Color colour = unlocked ? engine::Color{1.0f, 0.85f, 0.3f, 1.0f}
                                                  : engine::Color{0.6f, 0.6f, 0.6f, 1.0f};
            label("Achievement " + std::to_string(i + 1), *panel, y,
                  a.title + " - " + a.description + (unlocked ? "  (unlocked)" : "  (locked)"), 26,
                  colour);
            y -= 64;
        }
    }
    engine::GameObject* close =
        engine::createUiObject("Close", *panel, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 60}, {220, 72});
    close->addComponent<engine::Image>()->color = {0.25f, 0.55f, 0.9f, 1.0f};
    // The button is the overlay's own, so its handler goes with it.
    close->addComponent<engine::Button>()->onClick.subscribeForever(
        [] { AchievementsOverlay::hide(); });
    label("CloseText", *close, -36, "Close", 28, white);
}

void AchievementsOverlay::hide() {
    if (engine::GameObject* root = overlay().get()) {
        engine::destroy(root);
    }
    overlay() = nullptr;
}

bool AchievementsOverlay::shown() {
    return static_cast<bool>(overlay());
}

}  // namespace platform

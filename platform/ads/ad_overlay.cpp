/*
 * Builds the simulated ads as small UI trees: a root canvas that outlives scene loads, a coloured
 * image that carries the button, and a text label stretched over it. Both builders return a
 * reference to the root; the caller keeps it and hands it back for removal, which destroys that
 * root. The sorting orders put a full-screen ad above a banner.
 */
#include "platform/ads/ad_overlay.h"

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace platform {
namespace {

// Anchors from (0, 0) to (1, 1) with no extra size make the text fill its parent. It is no raycast
// target, so a tap lands on the image and button beneath it.
void label(engine::GameObject& parent, const std::string& text, int size) {
    engine::GameObject* go =
        engine::createUiObject("Label", parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* t = go->addComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {1, 1, 1, 1};
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->raycastTarget = false;
}

engine::GameObject* root(const std::string& name, int sortingOrder) {
    engine::GameObject* go = engine::GameObject::create(name);
    engine::dontDestroyOnLoad(go);
    go->addComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

}  // namespace

engine::Ref<engine::GameObject> AdOverlay::banner(const std::string& text,
                                                  std::function<void()> onTap) {
    engine::GameObject* r = root("Ad Banner", kBannerSortingOrder);
    // The anchor is the middle of the top edge, and the offset moves the view down by half its
    // height, 50 / 2 = 25.
    engine::GameObject* view =
        engine::createUiObject("Banner", *r, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -kBannerHeight / 2},
                               {kBannerWidth, kBannerHeight});
    view->addComponent<engine::Image>()->color = {0.95f, 0.75f, 0.1f, 1.0f};
    // Each button is the overlay's own, so its handler goes with it.
    view->addComponent<engine::Button>()->onClick.subscribeForever(std::move(onTap));
    label(*view, text, 18);
    return r;
}

engine::Ref<engine::GameObject> AdOverlay::fullScreen(const std::string& text,
                                                      std::function<void()> onClose) {
    engine::GameObject* r = root("Ad Full Screen", kFullScreenSortingOrder);
    // Opaque and a raycast target, so the game beneath can neither be seen nor tapped.
    engine::GameObject* shade = engine::createUiObject("Shade", *r, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    shade->addComponent<engine::Image>()->color = {0.1f, 0.1f, 0.3f, 1.0f};
    label(*shade, text, 40);
    engine::GameObject* close =
        engine::createUiObject("Close", *r, {1.0f, 1.0f}, {1.0f, 1.0f}, {-80, -50}, {140, 64});
    close->addComponent<engine::Image>()->color = {0.8f, 0.2f, 0.2f, 1.0f};
    close->addComponent<engine::Button>()->onClick.subscribeForever(std::move(onClose));
    label(*close, "Close", 26);
    return r;
}

// An empty reference is accepted and only cleared again, so an owner may call this from several
// places. Clearing it lets the owner test the reference to see whether an overlay is up.
void AdOverlay::remove(engine::Ref<engine::GameObject>& overlay) {
    if (engine::GameObject* go = overlay.get()) {
        engine::destroy(go);
    }
    overlay = nullptr;
}

}  // namespace platform

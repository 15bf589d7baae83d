#pragma once

// Layout checks for a screen as a phone shows it: the ad banner leaves every label and control
// clear, every label fits the rectangle it is drawn in, and in portrait every label is readable
// and every control big enough for a thumb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_frame.h"
#include "platform/ads/ad_overlay.h"

namespace ui_layout {

struct Size {
    int width, height;
};
// A phone held either way, and a small phone held upright.
inline constexpr Size kSizes[] = {{1280, 720}, {720, 1280}, {360, 700}};

inline bool portrait(Size size) {
    return size.height > size.width;
}

// On a 360 px wide phone held upright a label needs 12 px to be read and a control 44 px on its
// short side to be hit by a thumb; wider screens scale both with their width.
inline constexpr float kReadablePixelsAt360 = 12.0f;
inline constexpr float kTappablePixelsAt360 = 44.0f;

inline bool overlaps(const engine::UiRect& a, const engine::UiRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

inline const engine::Canvas* canvasOf(const engine::GameObject& go) {
    for (const engine::Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (const auto* c = t->gameObject().getComponent<engine::Canvas>()) {
            return c;
        }
    }
    return nullptr;
}

// Ads draw on their own canvases over the game's.
inline bool insideAd(const engine::GameObject& go) {
    const engine::Canvas* canvas = canvasOf(go);
    return canvas != nullptr && canvas->sortingOrder >= platform::AdOverlay::kBannerSortingOrder;
}

// Every visible label and control of the game (not of an ad), with its screen rectangle.
inline std::vector<std::pair<engine::GameObject*, engine::UiRect>> labelsAndControls() {
    std::vector<std::pair<engine::GameObject*, engine::UiRect>> out;
    engine::World::current().visitAll(false, [&](engine::GameObject& go) {
        if (!go.activeInHierarchy() || insideAd(go)) {
            return true;
        }
        auto* text = go.getComponent<engine::Text>();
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

// Expects no visible label or control under `banner`'s ad, and more than `atLeast` of them.
inline void expectClearOfBanner(const engine::GameObject& banner, size_t atLeast = 3) {
    const std::optional<engine::UiRect> ad =
        engine::uiScreenRect(banner.transform().child(0)->gameObject());
    ASSERT_TRUE(ad);
    const auto items = labelsAndControls();
    EXPECT_GT(items.size(), atLeast);
    for (const auto& [go, rect] : items) {
        EXPECT_FALSE(overlaps(rect, *ad)) << engine::objectPath(*go);
    }
}

// Expects every visible single-line label to fit its rectangle's width.
inline void expectLabelsFit() {
    for (const auto& [go, rect] : labelsAndControls()) {
        const auto* text = go->getComponent<engine::Text>();
        if (text == nullptr || text->wrap) {
            continue;
        }
        const float scale = canvasOf(*go)->scaleFactor();
        for (const engine::TextLine& line : text->layout(rect, scale).lines) {
            EXPECT_LE(line.width, rect.width + 1.0f)
                << engine::objectPath(*go) << " \"" << line.text << "\"";
        }
    }
}

// Expects every visible label at least as high, and every pressable control at least as big on its
// short side, as the current screen width asks for.
inline void expectReadableAndTappable() {
    const float perPixelAt360 = static_cast<float>(engine::Screen::displayWidth()) / 360.0f;
    const float readable = kReadablePixelsAt360 * perPixelAt360;
    const float tappable = kTappablePixelsAt360 * perPixelAt360;
    for (const auto& [go, rect] : labelsAndControls()) {
        const float scale = canvasOf(*go)->scaleFactor();
        if (const auto* text = go->getComponent<engine::Text>();
            text != nullptr && text->enabled() && !text->text.empty()) {
            const float pixels = std::round(static_cast<float>(text->fontSize) * scale);
            EXPECT_GE(pixels, readable) << engine::objectPath(*go) << " \"" << text->text
                                        << "\" is " << pixels << " px high";
        }
        // A control that takes no press (a progress bar) needs no room for a thumb.
        if (const auto* control = go->getComponent<engine::Selectable>();
            control != nullptr && control->interactable()) {
            EXPECT_GE(std::min(rect.width, rect.height), tappable)
                << engine::objectPath(*go) << " is " << rect.width << "x" << rect.height << " px";
        }
    }
}

}  // namespace ui_layout

#pragma once

// Layout checks for a screen as a phone shows it: the ad banner leaves every label and control
// clear, every label fits the rectangle it is drawn in, and in portrait every label is readable
// and every control big enough for a thumb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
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

// Ads draw on canvases of their own; the platform's achievements view, drawn over them, is the
// game's to lay out.
inline bool insideAd(const engine::GameObject& go) {
    const engine::Canvas* canvas = canvasOf(go);
    return canvas != nullptr &&
           (canvas->sortingOrder == platform::AdOverlay::kBannerSortingOrder ||
            canvas->sortingOrder == platform::AdOverlay::kFullScreenSortingOrder);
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

inline bool isAncestor(const engine::GameObject& ancestor, const engine::GameObject& go) {
    for (const engine::Transform* t = go.transform().parent(); t != nullptr; t = t->parent()) {
        if (&t->gameObject() == &ancestor) {
            return true;
        }
    }
    return false;
}

inline bool pressable(const engine::GameObject& go) {
    const auto* control = go.getComponent<engine::Selectable>();
    return control != nullptr && control->interactable();
}

// Where a label's glyphs are drawn: its rectangle is often wider than its words.
inline std::optional<engine::UiRect> inkOf(const engine::GameObject& go,
                                           const engine::UiRect& rect) {
    const auto* text = go.getComponent<engine::Text>();
    if (text == nullptr || !text->enabled() || text->text.empty()) {
        return std::nullopt;
    }
    std::optional<engine::UiRect> ink;
    for (const engine::PlacedGlyph& glyph :
         text->layout(rect, canvasOf(go)->scaleFactor()).glyphs) {
        const engine::UiRect& g = glyph.rect;
        if (g.width <= 0 || g.height <= 0) {
            continue;
        }
        if (!ink) {
            ink = g;
            continue;
        }
        const float x = std::min(ink->x, g.x), y = std::min(ink->y, g.y);
        ink = engine::UiRect{x, y, std::max(ink->right(), g.right()) - x,
                             std::max(ink->bottom(), g.bottom()) - y};
    }
    return ink ? ink : std::optional(rect);
}

// Whether `go` draws a box one can see (a panel, a bar, a frame), not words.
inline bool drawsPanel(const engine::GameObject& go) {
    bool panel = false;
    go.forEachComponent<engine::Graphic>([&](const engine::Graphic& g) {
        panel = panel || (dynamic_cast<const engine::Text*>(&g) == nullptr && g.enabled() &&
                          g.shown() && g.drawColor().a > 0.2f);
    });
    return panel;
}

// Whether `go` draws a panel over all of `area` that takes the presses on it or hides it.
inline bool covers(const engine::GameObject& go, const engine::UiRect& rect,
                   const engine::UiRect& area) {
    bool panel = false;
    go.forEachComponent<engine::Graphic>([&](const engine::Graphic& g) {
        panel = panel || (g.enabled() && g.shown() && (g.raycastTarget || g.drawColor().a > 0.99f));
    });
    return panel && rect.x <= area.x && rect.y <= area.y && rect.right() >= area.right() &&
           rect.bottom() >= area.bottom();
}

// Expects every visible label's words and every pressable control on screen, pressable controls
// a thumb's slack apart, no label's words over a control or another label's words unless one is
// part of the other (a button's own caption), and no words across the edge of a panel.
inline void expectOnScreenAndApart() {
    const float perPixelAt360 = static_cast<float>(engine::Screen::displayWidth()) / 360.0f;
    // Rounding of anchored rectangles and glyph bearings, not a layout fault.
    constexpr float kSlack = 2.0f;
    const float gap = 4.0f * perPixelAt360;
    const auto width = static_cast<float>(engine::Screen::displayWidth());
    const auto height = static_cast<float>(engine::Screen::displayHeight());
    struct Item {
        engine::GameObject* go;
        engine::UiRect rect;
        std::optional<engine::UiRect> ink;
        bool control;
        size_t order;
    };
    // In draw order, leaving out whatever a panel drawn later hides from sight and from presses.
    const engine::UiFrame frame = engine::UiFrame::capture();
    const std::vector<engine::UiNode>& nodes = frame.nodes();
    std::vector<Item> items;
    std::vector<const engine::UiNode*> panels;
    for (size_t i = 0; i < nodes.size(); ++i) {
        engine::GameObject& go = *nodes[i].object;
        if (!go.activeInHierarchy() || insideAd(go)) {
            continue;
        }
        Item item{&go, nodes[i].rect, inkOf(go, nodes[i].rect), pressable(go), i};
        if (!item.ink && !item.control) {
            if (drawsPanel(go)) {
                panels.push_back(&nodes[i]);
            }
            continue;
        }
        const engine::UiRect area = item.control ? item.rect : *item.ink;
        const bool hidden = std::any_of(nodes.begin() + static_cast<long>(i) + 1, nodes.end(),
                                        [&](const engine::UiNode& later) {
                                            return !isAncestor(go, *later.object) &&
                                                   covers(*later.object, later.rect, area);
                                        });
        if (!hidden) {
            items.push_back(item);
        }
    }
    auto describe = [](const engine::GameObject& go, const engine::UiRect& r) {
        std::string out = engine::objectPath(go);
        if (const auto* text = go.getComponent<engine::Text>(); text != nullptr) {
            out += " \"" + text->text + "\"";
        }
        return out + " at (" + std::to_string(static_cast<int>(r.x)) + "," +
               std::to_string(static_cast<int>(r.y)) + " " +
               std::to_string(static_cast<int>(r.width)) + "x" +
               std::to_string(static_cast<int>(r.height)) + ")";
    };
    auto shrunk = [](engine::UiRect r, float by) {
        return engine::UiRect{r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
    };
    for (const Item& item : items) {
        const engine::UiRect& r = item.control ? item.rect : *item.ink;
        EXPECT_TRUE(r.x >= -kSlack && r.y >= -kSlack && r.right() <= width + kSlack &&
                    r.bottom() <= height + kSlack)
            << describe(*item.go, r) << " is off the " << width << "x" << height << " screen";
    }
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            if (isAncestor(*a.go, *b.go) || isAncestor(*b.go, *a.go)) {
                continue;
            }
            if (a.control && b.control) {
                EXPECT_FALSE(overlaps(shrunk(a.rect, -gap), b.rect))
                    << describe(*a.go, a.rect) << " and " << describe(*b.go, b.rect)
                    << " are closer than " << gap << " px";
            }
            // A control's own caption sits on a child; a label on the control object itself is
            // its caption too.
            const Item* label = a.control ? &b : &a;
            const Item* other = a.control ? &a : &b;
            if (label->control || !label->ink) {
                continue;
            }
            const engine::UiRect otherArea = other->control ? other->rect : *other->ink;
            EXPECT_FALSE(overlaps(shrunk(*label->ink, kSlack), otherArea))
                << describe(*label->go, *label->ink) << " lies over "
                << describe(*other->go, otherArea);
        }
    }
    // Words on a panel stay inside it; words across a panel's edge are cut by it or spill off it.
    for (const Item& label : items) {
        if (label.control || !label.ink) {
            continue;
        }
        const engine::UiRect ink = shrunk(*label.ink, kSlack);
        for (const engine::UiNode* panel : panels) {
            const engine::UiRect& r = panel->rect;
            if (isAncestor(*panel->object, *label.go) || isAncestor(*label.go, *panel->object) ||
                !overlaps(ink, r)) {
                continue;
            }
            // A label on its own backdrop drawn over the panel is read against the backdrop.
            const size_t under = static_cast<size_t>(panel - nodes.data());
            bool onBackdrop = false;
            for (size_t k = under + 1; k < label.order && !onBackdrop; ++k) {
                onBackdrop = isAncestor(*nodes[k].object, *label.go) &&
                             covers(*nodes[k].object, nodes[k].rect, ink);
            }
            if (onBackdrop) {
                continue;
            }
            const bool inside = r.x <= ink.x && r.y <= ink.y && r.right() >= ink.right() &&
                                r.bottom() >= ink.bottom();
            EXPECT_TRUE(inside) << describe(*label.go, *label.ink) << " crosses the edge of "
                                << describe(*panel->object, r);
        }
    }
}

}  // namespace ui_layout

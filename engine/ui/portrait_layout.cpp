/*
 * Swaps an object's rectangle and label size between two layouts as the screen turns. Enabling and
 * updating run the same check, which acts only when the orientation differs from the one last
 * seen. Turning upright saves the live values and writes the portrait ones over them; turning back
 * writes the saved ones.
 */
#include "engine/ui/portrait_layout.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fields.h"

namespace engine {
namespace {

Vector2 orKept(Vector2 wanted, Vector2 kept) {
    return {wanted.x == PortraitLayout::kUnset ? kept.x : wanted.x,
            wanted.y == PortraitLayout::kUnset ? kept.y : wanted.y};
}

}  // namespace

PortraitLayout::Shape PortraitLayout::current() const {
    Shape shape;
    if (const auto* rect = gameObject().getComponent<RectTransform>()) {
        shape = {rect->anchorMin, rect->anchorMax, rect->pivot, rect->anchoredPosition,
                 rect->sizeDelta};
    }
    if (const auto* text = gameObject().getComponent<Text>()) {
        shape.fontSize = text->fontSize;
    }
    return shape;
}

void PortraitLayout::apply(const Shape& shape) {
    if (auto* rect = gameObject().getComponent<RectTransform>()) {
        rect->anchorMin = shape.anchorMin;
        rect->anchorMax = shape.anchorMax;
        rect->pivot = shape.pivot;
        rect->anchoredPosition = shape.anchoredPosition;
        rect->sizeDelta = shape.sizeDelta;
    }
    // A shape taken from an object without a Text has font size 0, which must not reach a label.
    if (auto* text = gameObject().getComponent<Text>(); text != nullptr && shape.fontSize > 0) {
        text->fontSize = shape.fontSize;
    }
}

void PortraitLayout::follow() {
    const bool upright = Screen::displayHeight() > Screen::displayWidth();
    // The flag starts false, so a screen first seen in landscape, or square, changes nothing.
    // Between turns other code may move the object freely.
    if (upright == upright_) {
        return;
    }
    upright_ = upright;
    if (!upright) {
        apply(landscape_);
        return;
    }
    // Taken now rather than at creation, so a landscape layout set by a script since is kept.
    landscape_ = current();
    // Each axis falls back by itself: (kUnset, 40) over a landscape (10, 5) gives (10, 40).
    apply({orKept(anchorMin, landscape_.anchorMin), orKept(anchorMax, landscape_.anchorMax),
           orKept(pivot, landscape_.pivot), orKept(anchoredPosition, landscape_.anchoredPosition),
           orKept(sizeDelta, landscape_.sizeDelta), fontSize > 0 ? fontSize : landscape_.fontSize});
}

void PortraitLayout::onEnable() {
    follow();
}

void PortraitLayout::update() {
    follow();
}

void PortraitLayout::reflect(Reflector& r) {
    r.field("anchorMin", anchorMin)
        .field("anchorMax", anchorMax)
        .field("pivot", pivot)
        .field("anchoredPosition", anchoredPosition)
        .field("sizeDelta", sizeDelta)
        .field("fontSize", fontSize);
}

}  // namespace engine

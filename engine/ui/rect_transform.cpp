/*
 * Places interface rectangles relative to their parents and builds objects that carry such a
 * placement. computeRect first finds the box spanned by the anchors, then sizes it, then hangs it
 * from the pivot point. Only the reference-pixel fields are multiplied by scale, since the parent
 * is already in screen pixels.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

UiRect RectTransform::computeRect(const UiRect& parent, float scale) const {
    // Anchor fractions count up from the parent's bottom edge; screen y counts down.
    const float anchorLeft = parent.x + anchorMin.x * parent.width;
    const float anchorRight = parent.x + anchorMax.x * parent.width;
    const float anchorBottom = parent.bottom() - anchorMin.y * parent.height;
    const float anchorTop = parent.bottom() - anchorMax.y * parent.height;

    // sizeDelta is added to the anchor span, so with coinciding anchors it is the whole size, and
    // with spread anchors it grows or shrinks the stretch.
    const float width = (anchorRight - anchorLeft) + sizeDelta.x * scale;
    const float height = (anchorBottom - anchorTop) + sizeDelta.y * scale;
    const float pivotX =
        anchorLeft + (anchorRight - anchorLeft) * pivot.x + anchoredPosition.x * scale;
    const float pivotY =
        anchorBottom - (anchorBottom - anchorTop) * pivot.y - anchoredPosition.y * scale;
    // With the default fields, a parent of 800 by 600 at (0, 0) and scale 2, the pivot lands on
    // (400, 300) and the result is x 300, y 200, 200 by 200.
    return {pivotX - width * pivot.x, pivotY - height * (1.0f - pivot.y), width, height};
}

// The pivot is left alone, because with no size change or offset it cancels out of computeRect.
void RectTransform::stretchToParent() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

void RectTransform::reflect(Reflector& r) {
    r.field("anchorMin", anchorMin)
        .field("anchorMax", anchorMax)
        .field("pivot", pivot)
        .field("anchoredPosition", anchoredPosition)
        .field("sizeDelta", sizeDelta);
}

GameObject* createUiObject(const std::string& name, GameObject& parent, Vector2 anchorMin,
                           Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta) {
    GameObject* go = GameObject::create(name, &parent.transform());
    auto* rt = go->addComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = anchoredPosition;
    rt->sizeDelta = sizeDelta;
    return go;
}

}  // namespace engine

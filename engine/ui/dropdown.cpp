/*
 * Builds a temporary option list in the scene when tapped and takes it down once a choice is made.
 * show() hangs a blocker and a list of rows under the outermost canvas, not under the dropdown
 * itself, so they go away with it only because disabling or destroying it calls hide(). Rows and
 * blocker share one clickable type that calls back into setValue() and hide(). Whether the list is
 * open is read from the reference to it.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fields.h"
#include "engine/ui/ui_frame.h"

namespace engine {
namespace {

// One row of an open dropdown list, or (index -1) the blocker that closes it.
class DropdownItem : public Selectable {
    ENGINE_COMPONENT(DropdownItem)
public:
    Ref<Dropdown> owner;
    int index = -1;

    void click() override {
        Dropdown* d = owner.get();
        if (d == nullptr) {
            return;
        }
        // The blocker's -1 skips the choice and only closes. Tapping the row already chosen also
        // just closes, because setValue() returns early on an unchanged index.
        if (index >= 0) {
            d->setValue(index);
        }
        d->hide();
    }
};

// Keeps walking after the first hit, so nested canvases yield the outermost; null when neither the
// object nor an ancestor has one.
GameObject* rootCanvasObject(const GameObject& go) {
    GameObject* found = nullptr;
    for (Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (t->gameObject().getComponent<Canvas>() != nullptr) {
            found = &t->gameObject();
        }
    }
    return found;
}

// Anchors and pivot sit at the parent's top-left corner and y is negated, so a distance down of 96
// becomes an anchored y of -96.
RectTransform* placeAt(GameObject& go, Vector2 topLeft, Vector2 size) {
    auto* rt = go.addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.0f, 1.0f};
    rt->pivot = {0.0f, 1.0f};
    rt->anchoredPosition = {topLeft.x, -topLeft.y};
    rt->sizeDelta = size;
    return rt;
}

void closeObject(Ref<GameObject>& ref) {
    if (GameObject* go = ref.get()) {
        // Out of the layout at once; freed at the end of the frame.
        go->setActive(false);
        destroy(go);
    }
    ref = nullptr;
}

}  // namespace

void Dropdown::setValue(int index) {
    const int last = std::max(0, static_cast<int>(options.size()) - 1);
    index = std::clamp(index, 0, last);
    if (index == value_) {
        return;
    }
    value_ = index;
    refreshShownValue();
    Ref<Dropdown> self(this);
    onValueChanged.raise(index);
    // A listener may have destroyed the dropdown. Before awake the bindings stay silent, while the
    // listeners above still run.
    if (self && awoken()) {
        invokeBindings(onValueChangedBindings, OpArg{index}, *this);
    }
}

void Dropdown::refreshShownValue() {
    if (Text* caption = captionText.get()) {
        // The options may have shrunk since the index was set, so one past the end shows an empty
        // caption.
        const auto i = static_cast<size_t>(value_);
        caption->text = i < options.size() ? options[i] : std::string();
    }
}

void Dropdown::click() {
    if (isExpanded()) {
        hide();
    } else {
        show();
    }
}

void Dropdown::show() {
    if (isExpanded() || options.empty()) {
        return;
    }
    GameObject* root = rootCanvasObject(gameObject());
    std::optional<UiRect> own = uiScreenRect(gameObject());
    if (root == nullptr || !own) {
        return;
    }
    const float scale = root->getComponent<Canvas>()->scaleFactor();
    const UiRect canvasRect = *uiScreenRect(*root);
    const float listHeight = itemHeight * static_cast<float>(options.size());
    // Below the dropdown when it fits, else above it; in reference pixels from the canvas's top.
    Vector2 topLeft{(own->x - canvasRect.x) / scale, (own->bottom() - canvasRect.y) / scale};
    // With scale 1, a 720-high canvas, a dropdown from 552 to 600 and four 48-high rows, 600 + 192
    // passes 720, so the list starts at 360.
    if (topLeft.y + listHeight > canvasRect.height / scale) {
        topLeft.y = std::max(0.0f, (own->y - canvasRect.y) / scale - listHeight);
    }
    const float width = own->width / scale;

    // Created before the list, since canvases draw in tree order and the rows must lie above it.
    GameObject* blocker = GameObject::create("Blocker", &root->transform());
    blocker->addComponent<RectTransform>()->stretchToParent();
    blocker->addComponent<Image>()->color = {0.0f, 0.0f, 0.0f, 0.0f};
    auto* closer = blocker->addComponent<DropdownItem>();
    closer->owner = this;
    blocker_ = blocker;

    GameObject* list = GameObject::create("Dropdown List", &root->transform());
    placeAt(*list, topLeft, {width, listHeight});
    list->addComponent<Image>()->color = listColor;
    list_ = list;

    const Text* caption = captionText.get();
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item =
            GameObject::create("Item " + std::to_string(i) + ": " + options[i], &list->transform());
        placeAt(*item, {0.0f, itemHeight * static_cast<float>(i)}, {width, itemHeight});
        auto* background = item->addComponent<Image>();
        background->color = listColor;
        auto* row = item->addComponent<DropdownItem>();
        row->owner = this;
        row->index = static_cast<int>(i);
        if (static_cast<int>(i) == value_) {
            row->normalColor = pressedColor;
        }

        GameObject* label = GameObject::create("Item Label", &item->transform());
        auto* labelRect = label->addComponent<RectTransform>();
        labelRect->stretchToParent();
        labelRect->sizeDelta = {-20.0f, 0.0f};
        auto* text = label->addComponent<Text>();
        text->text = options[i];
        text->color = itemTextColor;
        text->alignment = TextAnchor::MiddleLeft;
        text->wrap = false;
        if (caption != nullptr) {
            text->fontSize = caption->fontSize;
            text->fontStyle = caption->fontStyle;
        }
    }
}

void Dropdown::hide() {
    closeObject(list_);
    closeObject(blocker_);
}

void Dropdown::onDisable() {
    hide();
    Selectable::onDisable();
}

void Dropdown::reflect(Reflector& r) {
    Selectable::reflect(r);
    r.field("options", options)
        .field("captionText", captionText)
        .field("itemHeight", itemHeight)
        .field("listColor", listColor)
        .field("itemTextColor", itemTextColor)
        .field("onValueChanged", onValueChangedBindings);
    // Comes after options: setValue() clamps against them, and with none loaded any index would
    // become 0.
    r.property("value", &Dropdown::value, &Dropdown::setValue);
}

}  // namespace engine

#include "engine/ui/ui_frame.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"

namespace engine {
namespace {

UiRect screenRect() {
    return {0.0f, 0.0f, static_cast<float>(Screen::displayWidth()),
            static_cast<float>(Screen::displayHeight())};
}

// Canvases in tree order; a canvas's subtree is its own, canvases nested in it included.
void findCanvases(GameObject& go, std::vector<Canvas*>& out) {
    if (!go.activeSelf()) {
        return;
    }
    if (Canvas* c = go.getComponent<Canvas>()) {
        if (c->enabled()) {
            out.push_back(c);
        }
        return;
    }
    Transform& t = go.transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        findCanvases(t.child(i)->gameObject(), out);
    }
}

void collect(GameObject& go, int parent, int canvas, std::vector<UiNode>& out) {
    const int self = static_cast<int>(out.size());
    out.push_back({&go, {}, parent, canvas});
    Transform& t = go.transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        GameObject& child = t.child(i)->gameObject();
        if (child.activeSelf()) {
            collect(child, self, canvas, out);
        }
    }
}

bool catchesPointer(const GameObject& go) {
    for (const Graphic* g : go.getComponents<Graphic>()) {
        if (g->enabled() && g->raycastTarget) {
            return true;
        }
    }
    return false;
}

}  // namespace

UiFrame UiFrame::capture() {
    UiFrame f;
    if (!World::exists()) {
        return f;
    }
    World& world = World::current();
    for (Scene* scene : {&world.activeScene(), &world.persistentScene()}) {
        for (GameObject* root : scene->rootObjects()) {
            findCanvases(*root, f.canvases_);
        }
    }
    std::stable_sort(f.canvases_.begin(), f.canvases_.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    for (size_t i = 0; i < f.canvases_.size(); ++i) {
        f.scales_.push_back(f.canvases_[i]->scaleFactor());
        collect(f.canvases_[i]->gameObject(), -1, static_cast<int>(i), f.nodes_);
    }

    // Controls tint graphics that may sit anywhere in the tree: reset all before any applies.
    for (const UiNode& n : f.nodes_) {
        for (Graphic* g : n.object->getComponents<Graphic>()) {
            g->resetControlState();
        }
    }
    for (const UiNode& n : f.nodes_) {
        for (Selectable* s : n.object->getComponents<Selectable>()) {
            if (s->enabled()) {
                s->refreshVisuals();
            }
        }
    }

    const UiRect screen = screenRect();
    for (UiNode& n : f.nodes_) {
        const UiRect parent = n.parent < 0 ? screen : f.nodes_[static_cast<size_t>(n.parent)].rect;
        const RectTransform* rt = n.parent < 0 ? nullptr : n.object->getComponent<RectTransform>();
        n.rect = rt != nullptr ? rt->computeRect(parent, f.scale(n.canvas)) : parent;
    }
    return f;
}

const UiNode* UiFrame::find(const GameObject& go) const {
    for (const UiNode& n : nodes_) {
        if (n.object == &go) {
            return &n;
        }
    }
    return nullptr;
}

const UiNode* UiFrame::raycast(Vector2 point) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (it->rect.contains(point) && catchesPointer(*it->object)) {
            return &*it;
        }
    }
    return nullptr;
}

std::vector<UiQuad> UiFrame::quads() const {
    std::vector<UiQuad> out;
    for (const UiNode& n : nodes_) {
        const size_t first = out.size();
        for (Graphic* g : n.object->getComponents<Graphic>()) {
            if (g->enabled() && g->shown()) {
                g->populate(n.rect, scale(n.canvas), out);
            }
        }
        // A graphic turns with its own object's rotation about z; layout stays upright.
        const float turn = n.object->transform().localEulerAngles().z;
        for (size_t i = first; i < out.size(); ++i) {
            out[i].rotation = turn;
        }
    }
    std::erase_if(out, [](const UiQuad& q) {
        return q.color.a <= 0.0f || q.rect.width <= 0.0f || q.rect.height <= 0.0f;
    });
    return out;
}

std::optional<UiRect> uiScreenRect(const GameObject& go) {
    std::vector<const GameObject*> chain;
    const Canvas* canvas = nullptr;
    size_t rootIndex = 0;
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        chain.push_back(&t->gameObject());
        if (const Canvas* c = t->gameObject().getComponent<Canvas>()) {
            canvas = c;
            rootIndex = chain.size() - 1;
        }
    }
    if (canvas == nullptr) {
        return std::nullopt;
    }
    const float scale = canvas->scaleFactor();
    UiRect rect = screenRect();
    for (size_t i = rootIndex; i-- > 0;) {
        if (const auto* rt = chain[i]->getComponent<RectTransform>()) {
            rect = rt->computeRect(rect, scale);
        }
    }
    return rect;
}

std::optional<Vector2> uiScreenCenter(const GameObject& go) {
    if (auto rect = uiScreenRect(go)) {
        return rect->center();
    }
    return std::nullopt;
}

GameObject* uiRaycast(Vector2 point) {
    const UiFrame frame = UiFrame::capture();
    const UiNode* hit = frame.raycast(point);
    return hit != nullptr ? hit->object : nullptr;
}

std::string uiControlProblem(const GameObject& go, Selectable** control) {
    *control = nullptr;
    const std::vector<Selectable*> controls = go.getComponents<Selectable>();
    if (controls.empty()) {
        return "it is no control";
    }
    if (!go.activeInHierarchy()) {
        return "it is inactive";
    }
    Selectable* enabled = nullptr;
    for (Selectable* s : controls) {
        if (s->enabled()) {
            enabled = s;
            break;
        }
    }
    if (enabled == nullptr) {
        return std::string("its ") + controls.front()->typeName() + " is disabled";
    }
    if (!enabled->interactable()) {
        return std::string("its ") + enabled->typeName() + " is not interactable";
    }
    if (UiFrame::capture().find(go) == nullptr) {
        return "it is on no active canvas";
    }
    *control = enabled;
    return {};
}

Selectable* uiPressTarget(GameObject& hit) {
    for (Transform* t = &hit.transform(); t != nullptr; t = t->parent()) {
        for (Selectable* s : t->gameObject().getComponents<Selectable>()) {
            if (s->enabled()) {
                return s;
            }
        }
    }
    return nullptr;
}

}  // namespace engine

/*
 * Flattens the active canvases into one list of nodes and answers layout, hit-test and drawing
 * queries from it. A capture gathers and sorts the canvases, walks each subtree depth-first, lets
 * the controls set their visuals, then lays out parents before children. Drawing reads the list
 * from the front and raycasting from the back, so what is drawn last is hit first. Nodes hold bare
 * object pointers, so a frame is good only while the objects it lists live.
 */
#include "engine/ui/ui_frame.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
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

// Matches derived types too, and skips components already asked to be destroyed. It does not look
// at enabled(), so callers test that themselves.
template <class T, class F>
void forEachComponent(const GameObject& go, F&& f) {
    for (const auto& c : go.components()) {
        if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyRequested()) {
            f(*t);
        }
    }
}

// A canvas draws on its own unless it sits inside another canvas's subtree (it is then part of
// that one), and only when everything above it is active.
bool drawsOnItsOwn(const Canvas& c) {
    // The walk starts at the parent: the canvas object's own active flag is tested by recapture.
    for (const Transform* t = c.transform().parent(); t != nullptr; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (!go.activeSelf() || go.getComponent<Canvas>() != nullptr) {
            return false;
        }
    }
    return true;
}

size_t depthOf(const Transform* t) {
    size_t depth = 0;
    for (; t->parent() != nullptr; t = t->parent()) {
        ++depth;
    }
    return depth;
}

// Expects a root object of its scene. One that is not in the list gets the list's size and so
// sorts last.
size_t rootIndex(const GameObject& root) {
    const std::vector<GameObject*>& roots = root.scene()->rootObjects();
    return static_cast<size_t>(std::find(roots.begin(), roots.end(), &root) - roots.begin());
}

// Depth-first tree order over the active scene, then the persistent one.
bool treeBefore(const Canvas& a, const Canvas& b, const Scene* activeScene) {
    const Scene* sa = a.gameObject().scene();
    const Scene* sb = b.gameObject().scene();
    // Only canvases of the active and the persistent scene get here, so if a is not in the active
    // one, b is.
    if (sa != sb) {
        return sa == activeScene;
    }
    const Transform* ta = &a.transform();
    const Transform* tb = &b.transform();
    size_t da = depthOf(ta);
    size_t db = depthOf(tb);
    // An ancestor comes first; canvases never nest here, but the order stays total.
    bool aDeeper = da > db;
    // Lifts the deeper side until both stand at the same depth; at most one of the two loops runs.
    // With depths 3 and 1, ta climbs twice and tb stays.
    for (; da > db; --da) {
        ta = ta->parent();
    }
    for (; db > da; --db) {
        tb = tb->parent();
    }
    // Meeting here means one canvas lies above the other, or both are the same. The &a != &b test
    // makes a canvas never come before itself, which std::sort requires.
    if (ta == tb) {
        return !aDeeper && &a != &b;
    }
    // Climbs in step until the two are siblings. Two roots both have a null parent, so the loop
    // ends there at the latest.
    while (ta->parent() != tb->parent()) {
        ta = ta->parent();
        tb = tb->parent();
    }
    if (ta->parent() == nullptr) {
        return rootIndex(ta->gameObject()) < rootIndex(tb->gameObject());
    }
    return ta->siblingIndex() < tb->siblingIndex();
}

// Appends go and its active descendants, parents first; an inactive child drops its whole subtree.
// Links are indices because out may reallocate while it grows. A canvas with children A (holding
// B) and C gives nodes 0 to 3 with parents -1, 0, 1, 0.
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

// One enabled raycast target among the object's graphics is enough. shown() plays no part, so a
// graphic that is not drawn can still catch the pointer.
bool catchesPointer(const GameObject& go) {
    bool catches = false;
    forEachComponent<Graphic>(
        go, [&](const Graphic& g) { catches = catches || (g.enabled() && g.raycastTarget); });
    return catches;
}

}  // namespace

UiFrame UiFrame::capture() {
    UiFrame f;
    f.recapture();
    return f;
}

void UiFrame::recapture() {
    // Cleared before the world check, so without a world the frame is empty rather than stale.
    nodes_.clear();
    canvases_.clear();
    scales_.clear();
    if (!World::exists()) {
        return;
    }
    World& world = World::current();
    const Scene* active = &world.activeScene();
    const Scene* persistent = &world.persistentScene();
    // Canvases register themselves while enabled, so nothing walks the scenes to find them.
    for (const Ref<Canvas>& ref : Canvas::enabledCanvases()) {
        Canvas* c = ref.get();
        if (c == nullptr || c->destroyRequested()) {
            continue;
        }
        const Scene* scene = c->gameObject().scene();
        if ((scene == active || scene == persistent) && c->gameObject().activeSelf() &&
            drawsOnItsOwn(*c)) {
            canvases_.push_back(c);
        }
    }
    // Lower sortingOrder comes first and is therefore drawn underneath.
    std::sort(canvases_.begin(), canvases_.end(), [active](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) {
            return a->sortingOrder < b->sortingOrder;
        }
        return treeBefore(*a, *b, active);
    });
    // canvases_ and scales_ grow in step, so a node's canvas index serves both.
    for (size_t i = 0; i < canvases_.size(); ++i) {
        scales_.push_back(canvases_[i]->scaleFactor());
        collect(canvases_[i]->gameObject(), -1, static_cast<int>(i), nodes_);
    }

    // Controls tint graphics that may sit anywhere in the tree: reset all before any applies.
    for (const UiNode& n : nodes_) {
        forEachComponent<Graphic>(*n.object, [](Graphic& g) { g.resetControlState(); });
    }
    for (const UiNode& n : nodes_) {
        forEachComponent<Selectable>(*n.object, [](Selectable& s) {
            if (s.enabled()) {
                s.refreshVisuals();
            }
        });
    }

    const UiRect screen = screenRect();
    for (UiNode& n : nodes_) {
        // A parent's index is lower than its child's, so its rectangle is already final here. A
        // canvas takes the whole screen whatever its own RectTransform says, and an object without
        // a RectTransform passes its parent's rectangle on.
        const UiRect parent = n.parent < 0 ? screen : nodes_[static_cast<size_t>(n.parent)].rect;
        const RectTransform* rt = n.parent < 0 ? nullptr : n.object->getComponent<RectTransform>();
        n.rect = rt != nullptr ? rt->computeRect(parent, scale(n.canvas)) : parent;
    }
}

// The result points into nodes_ and is invalid after the next recapture.
const UiNode* UiFrame::find(const GameObject& go) const {
    for (const UiNode& n : nodes_) {
        if (n.object == &go) {
            return &n;
        }
    }
    return nullptr;
}

const UiNode* UiFrame::raycast(Vector2 point) const {
    // Walking backwards meets later siblings and children before what lies under them, so the
    // first match is the top-most. The test uses the upright layout rectangle.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (it->rect.contains(point) && catchesPointer(*it->object)) {
            return &*it;
        }
    }
    return nullptr;
}

std::vector<UiQuad> UiFrame::quads() const {
    std::vector<UiQuad> out;
    quads(out);
    return out;
}

void UiFrame::quads(std::vector<UiQuad>& out) const {
    out.clear();
    for (const UiNode& n : nodes_) {
        // Marks where this object's quads begin, so the turn below touches no other object's.
        const size_t first = out.size();
        forEachComponent<Graphic>(*n.object, [&](Graphic& g) {
            if (g.enabled() && g.shown()) {
                g.populate(n.rect, scale(n.canvas), out);
            }
        });
        // A graphic turns with its own object's rotation about z; layout stays upright.
        const float turn = n.object->transform().localEulerAngles().z;
        for (size_t i = first; i < out.size(); ++i) {
            out[i].rotation = turn;
        }
    }
    // Drops quads that would show nothing; the rest keep their draw order.
    std::erase_if(out, [](const UiQuad& q) {
        return q.color.a <= 0.0f || q.rect.width <= 0.0f || q.rect.height <= 0.0f;
    });
}

std::optional<UiRect> uiScreenRect(const GameObject& go) {
    std::vector<const GameObject*> chain;
    const Canvas* canvas = nullptr;
    size_t rootIndex = 0;
    // Goes on past the first canvas, so the last one found, the top-most, wins.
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
    // Lays out from just below the canvas down to the object. For object, panel, canvas the chain
    // indices are 0, 1, 2 and rootIndex is 2, so the panel is computed first, then the object. For
    // the canvas itself nothing runs and the screen rectangle is returned.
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

// Captures a whole frame for one query; a caller that already holds a frame can use its raycast
// instead.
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
    // The first enabled control decides, so a disabled one beside it does no harm.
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
    // Left until last because it captures a frame, which also refreshes the visuals of every
    // control in it.
    if (UiFrame::capture().find(go) == nullptr) {
        return "it is on no active canvas";
    }
    *control = enabled;
    return {};
}

// Climbing the parents lets a press on a button's label reach the button.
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

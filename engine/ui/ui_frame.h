#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;
class GameObject;
class Selectable;

// One laid-out object of the interface.
struct UiNode {
    GameObject* object = nullptr;
    UiRect rect;
    int parent = -1;  // index of the parent's node; -1 for a canvas
    int canvas = 0;   // index into UiFrame::canvases()
};

// The interface as it stands now: every active object under the active canvases in draw order
// (canvases by sortingOrder, equal orders in tree order; within a canvas parents before children,
// later siblings on top) with its screen rectangle. Capturing first lets the controls set their
// visuals (state tints, toggle marks, slider fills), so layout and drawing see them.
class UiFrame {
public:
    static UiFrame capture();
    // Captures again into this frame, reusing its storage.
    void recapture();

    const std::vector<UiNode>& nodes() const { return nodes_; }
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    float scale(int canvas) const { return scales_[static_cast<size_t>(canvas)]; }
    const UiNode* find(const GameObject& go) const;

    // The node of the top-most active raycast-target graphic containing the point, or null.
    const UiNode* raycast(Vector2 point) const;
    // Everything drawn, in draw order.
    std::vector<UiQuad> quads() const;
    // The same into `out`, cleared first.
    void quads(std::vector<UiQuad>& out) const;

private:
    std::vector<UiNode> nodes_;
    std::vector<Canvas*> canvases_;
    std::vector<float> scales_;
};

// The object's screen rectangle under its top-most canvas, laid out even when it is inactive;
// nothing when it is under no canvas.
std::optional<UiRect> uiScreenRect(const GameObject& go);
std::optional<Vector2> uiScreenCenter(const GameObject& go);
// The object the top-most raycast target at a screen point belongs to, or null.
GameObject* uiRaycast(Vector2 point);
// Why the object's control cannot take a press now (no control, inactive, disabled, not
// interactable, on no active canvas); empty when it can, with `control` set to it.
std::string uiControlProblem(const GameObject& go, Selectable** control);
// The control a press on `hit` goes to: the first enabled control from it up to its canvas
// (whether or not it is interactable; one that is not swallows the press).
Selectable* uiPressTarget(GameObject& hit);

}  // namespace engine

#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {

// How a canvas turns its reference layout into screen pixels.
enum class ScreenMatchMode {
    // Blends between matching the width (0) and the height (1), in log space.
    MatchWidthOrHeight,
    // The reference rectangle always fits whole on screen: the height sets the scale on screens
    // wider than the reference, the width on narrower ones.
    Expand,
    // The reference rectangle always covers the screen (parts may fall off).
    Shrink,
};

// The root of an on-screen interface. Its subtree is laid out over the whole screen from a
// reference resolution, and it runs the interface's pointer handling before the game's scripts
// update. Canvases draw over the frame by sortingOrder (higher on top), each in tree order.
class Canvas : public Script {
    ENGINE_COMPONENT(Canvas)
public:
    static constexpr int kExecutionOrder = -1000;

    Vector2 referenceResolution{1280.0f, 720.0f};
    // Expand keeps every part of a 1280x720 layout on screen on 4:3 tablets and 21:9 phones.
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 1.0f;
    // The reference on screens taller than wide, for a layout made for a phone held upright;
    // unset (0 x 0) keeps referenceResolution.
    Vector2 portraitReferenceResolution{0.0f, 0.0f};
    int sortingOrder = 0;

    // Screen pixels per reference pixel on a screen of that size.
    float scaleFactorFor(int screenWidth, int screenHeight) const;
    // For the current Screen size.
    float scaleFactor() const;

    // Canvases enabled on active objects, in the order they were enabled; entries of canvases
    // freed without their hooks (at teardown) read as null.
    static const std::vector<Ref<Canvas>>& enabledCanvases();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void reflect(Reflector& r) override;
};

}  // namespace engine

/*
 * Works out how many screen pixels a reference pixel covers and keeps the list of enabled canvases
 * in the engine's context. onEnable() appends to that list and onDisable() takes the canvas out,
 * so its order is the order of enabling. Each frame the canvas at the front of the list runs the
 * interface's input for them all.
 */
#include "engine/ui/canvas.h"

#include "engine/core/context.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_fields.h"
#include "engine/ui/ui_renderer.h"

namespace engine {
namespace {

// Held by the engine's context.
struct LiveRegistered {
    std::vector<Ref<Canvas>> value{};
};

std::vector<Ref<Canvas>>& registered() {
    return Context::current().state<LiveRegistered>().value;
}

}  // namespace

const std::vector<Ref<Canvas>>& Canvas::enabledCanvases() {
    return registered();
}

// With a 1280x720 reference on a 1920x1440 screen the ratios are 1.5 and 2: Expand gives 1.5,
// Shrink gives 2, and a blend of 0.5 gives about 1.73, their geometric mean.
float Canvas::scaleFactorFor(int screenWidth, int screenHeight) const {
    // A square screen is not upright, and a portrait reference with either side unset is ignored.
    const bool upright = screenHeight > screenWidth && portraitReferenceResolution.x > 0.0f &&
                         portraitReferenceResolution.y > 0.0f;
    const Vector2 reference = upright ? portraitReferenceResolution : referenceResolution;
    // Without these checks a zero side would reach the divisions or the logarithms.
    if (reference.x <= 0.0f || reference.y <= 0.0f || screenWidth <= 0 || screenHeight <= 0) {
        return 1.0f;
    }
    const float byWidth = static_cast<float>(screenWidth) / reference.x;
    const float byHeight = static_cast<float>(screenHeight) / reference.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(byWidth, byHeight);
        case ScreenMatchMode::Shrink:
            return std::max(byWidth, byHeight);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // In log space, so a blend of 0.5 treats doubling the width like doubling the height.
    const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(std::lerp(std::log2(byWidth), std::log2(byHeight), t));
}

float Canvas::scaleFactor() const {
    return scaleFactorFor(Screen::displayWidth(), Screen::displayHeight());
}

void Canvas::awake() {
    installUiOverlay();
}

void Canvas::onEnable() {
    registered().emplace_back(this);
}

void Canvas::onDisable() {
    std::erase(registered(), Ref<Canvas>(this));
}

void Canvas::update() {
    // The interface's input runs once a frame, however many canvases there are.
    auto& canvases = registered();
    // A null entry left at the front would equal no canvas, and the input would stop running.
    std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
    if (!canvases.empty() && canvases.front() == this) {
        UiEvents::processFrame();
    }
}

void Canvas::reflect(Reflector& r) {
    r.field("referenceResolution", referenceResolution)
        .field("screenMatchMode", screenMatchMode)
        .field("matchWidthOrHeight", matchWidthOrHeight)
        .field("portraitReferenceResolution", portraitReferenceResolution)
        .field("sortingOrder", sortingOrder);
}

}  // namespace engine

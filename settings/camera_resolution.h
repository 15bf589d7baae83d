#pragma once

#include "engine/core/component.h"
#include "engine/render/assets/render_types.h"

namespace settings {

// The viewport, as fractions of the screen, that fits a picture of `aspect` (width / height)
// on a `screenWidth` x `screenHeight` screen with bars at the sides or at top and bottom.
engine::Rect fitViewport(float screenWidth, float screenHeight, float aspect);

// Fits its camera's viewport to a 3:2 picture once, at start.
class CameraResolution : public engine::Script {
    ENGINE_COMPONENT(CameraResolution)
public:
    static constexpr float kAspect = 1.5f;

    void start() override;
};

}  // namespace settings

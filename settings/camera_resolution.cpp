/*
 * Fits a picture of a given shape to the screen, centred.
 */
#include "settings/camera_resolution.h"

#include "engine/core/application.h"
#include "engine/render/scene/camera.h"

namespace settings {

engine::Rect fitViewport(float screenWidth, float screenHeight, float aspect) {
    const float scale = screenWidth / screenHeight / aspect;
    if (scale < 1.0f) {
        // 1200 x 1000 at aspect 1.5 gives scale 0.8: full width, with bars of 0.1 above and below.
        return {0.0f, (1.0f - scale) * 0.5f, 1.0f, scale};
    }
    // 2000 x 1000 gives width 0.75.
    const float width = 1.0f / scale;
    return {(1.0f - width) * 0.5f, 0.0f, width, 1.0f};
}

void CameraResolution::start() {
    if (auto* camera = getComponent<engine::Camera>()) {
        camera->rect = fitViewport(static_cast<float>(engine::Screen::width()),
                                   static_cast<float>(engine::Screen::height()), kAspect);
    }
}

}  // namespace settings

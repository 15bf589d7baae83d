/*
 * Centres the largest viewport of the target shape on the screen, comparing the two aspect ratios
 * to decide which sides get bars.
 */
#include "settings/camera_crop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/application.h"
#include "engine/core/field_traits.h"

namespace settings {
namespace {

// The tolerance grows with the larger value; the tiny floor keeps it above zero when both are 0.
bool approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

}  // namespace

void CameraCrop::start() {
    _camera = getComponent<engine::Camera>();
    UpdateCrop();
}

void CameraCrop::UpdateCrop() {
    if (!_camera) {
        return;
    }
    const float screen =
        static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
    const float target = targetAspect.x / targetAspect.y;
    if (approximately(screen, target)) {
        _camera->rect = {0.0f, 0.0f, 1.0f, 1.0f};
    } else if (screen > target) {
        // A 2400 x 1080 screen (2.222) with a 16:9 target (1.778) gives width 0.8 and a bar of 0.1
        // on each side.
        const float width = target / screen;
        _camera->rect = {(1.0f - width) * 0.5f, 0.0f, width, 1.0f};
    } else {
        // A 4:3 screen with a 16:9 target gives height 0.75 and bars of 0.125.
        const float height = screen / target;
        _camera->rect = {0.0f, (1.0f - height) * 0.5f, 1.0f, height};
    }
}

void CameraCrop::reflect(engine::Reflector& r) {
    r.field("targetAspect", targetAspect).op("UpdateCrop", &CameraCrop::UpdateCrop);
}

}  // namespace settings

/*
 * Turns the change in distance between two touches into orthographic size or field of view,
 * whichever the camera uses. start() takes the camera from the same object; without one, or with
 * any other number of touches, update() does nothing.
 */
#include "ambience/pinch_zoom.h"

#include <algorithm>

#include "engine/core/field_traits.h"
#include "engine/input/input.h"

namespace ambience {

void PinchZoom::start() {
    camera = getComponent<engine::Camera>();
}

void PinchZoom::update() {
    if (!camera || engine::Input::touchCount() != 2) {
        return;
    }
    const engine::Touch a = engine::Input::getTouch(0);
    const engine::Touch b = engine::Input::getTouch(1);
    // Position minus delta is where a finger was before. Going from 100 to 140 pixels apart gives
    // a change of -40, which at speed 0.5 narrows the field of view by 20 degrees.
    const float before =
        glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    const float now = glm::length(a.position - b.position);
    const float change = before - now;
    if (camera->orthographic) {
        camera->orthographicSize =
            std::max(camera->orthographicSize + change * orthoZoomSpeed, kMinOrthoSize);
    } else {
        camera->fieldOfView = std::clamp(camera->fieldOfView + change * perspectiveZoomSpeed,
                                         kMinFieldOfView, kMaxFieldOfView);
    }
}

void PinchZoom::reflect(engine::Reflector& r) {
    r.field("perspectiveZoomSpeed", perspectiveZoomSpeed).field("orthoZoomSpeed", orthoZoomSpeed);
}

}  // namespace ambience

/*
 * Poses the object from game time alone: start sets the first pose and lateUpdate each later one,
 * both through place. No position is carried over, so a slow frame does not shift the path.
 */
#include "rendering/shadows/camera_flyby.h"

#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace rendering {

engine::Vector3 CameraFlyby::positionAt(float seconds) const {
    const float a = seconds * degreesPerSecond * engine::kDegToRad;
    // The bob uses twice the angle, giving two rises per lap. By default 7.5 seconds is 90
    // degrees, an offset of (100, 40, 0).
    return center + engine::Vector3{radius * std::sin(a), height + bob * std::sin(2.0f * a),
                                    radius * std::cos(a)};
}

void CameraFlyby::start() {
    place();
}

void CameraFlyby::lateUpdate() {
    place();
}

void CameraFlyby::place() {
    engine::Transform& t = transform();
    t.setPosition(positionAt(engine::Time::time()));
    t.lookAt(center);
}

void CameraFlyby::reflect(engine::Reflector& r) {
    r.field("center", center)
        .field("radius", radius)
        .field("height", height)
        .field("bob", bob)
        .field("degreesPerSecond", degreesPerSecond);
}

}  // namespace rendering

/*
 * Keeps the camera behind the shown vehicle with two exponential eases. lateUpdate() eases the
 * stored heading, derives the wanted point from it, eases the position towards that point, and
 * passes the result through keepCameraClear last. snap_ skips both eases for one frame after
 * enabling or a change of vehicle, so the camera jumps there instead of sweeping across.
 */
#include "vehicle/smooth_follow.h"

#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "vehicle/vehicle_controller.h"

namespace vehicle {
namespace {

constexpr float kPi = 3.14159265359f;

// The share of the way to go covered this frame by an exponential ease.
float easing(float rate, float dt) {
    // Two half-length frames cover the same ground as one full frame. Rate 6 over 0.1 s gives
    // about 0.45; a negative rate counts as 0.
    return 1.0f - std::exp(-std::max(rate, 0.0f) * dt);
}

// Brings an angle into -pi..pi. Turning from 170 to -170 degrees is a difference of -340, which
// becomes 20, so the heading eases the short way round.
float wrapAngle(float a) {
    return std::remainder(a, 2.0f * kPi);
}

}  // namespace

void SmoothFollow::onEnable() {
    snap_ = true;
}

void SmoothFollow::lateUpdate() {
    VehicleController* vehicle = VehicleController::current();
    if (vehicle == nullptr) {
        return;
    }
    if (target_.get() != vehicle) {
        target_ = vehicle;
        snap_ = true;
    }
    const engine::Transform& v = vehicle->transform();
    const engine::Vector2 extent = vehicleExtent(vehicle->gameObject());
    const engine::Vector3 focus = vehicleFocus(vehicle->gameObject(), extent.y * 0.6f);
    const engine::Vector3 ahead = v.forward();
    // Flat on its nose or tail the vehicle has no heading to follow; keep the last one.
    const float heading =
        std::abs(ahead.x) + std::abs(ahead.z) > 1e-3f ? std::atan2(ahead.x, ahead.z) : heading_;
    const float dt = engine::Time::deltaTime();
    if (snap_) {
        heading_ = heading;
    } else {
        heading_ =
            wrapAngle(heading_ + wrapAngle(heading - heading_) * easing(rotationDamping, dt));
    }
    const engine::Vector3 flatAhead(std::sin(heading_), 0.0f, std::cos(heading_));
    const engine::Vector3 wanted = v.position() + engine::Vector3(0.0f, extent.y + height, 0.0f) -
                                   flatAhead * (extent.x + distance);
    engine::Transform& self = transform();
    engine::Vector3 at = wanted;
    if (!snap_) {
        at = glm::mix(self.position(), wanted, easing(positionDamping, dt));
    }
    at = keepCameraClear(focus, at, clearance, static_cast<uint32_t>(groundLayers));
    self.setPosition(at);
    self.lookAt(focus);
    snap_ = false;
}

void SmoothFollow::reflect(engine::Reflector& r) {
    r.field("distance", distance)
        .field("height", height)
        .field("positionDamping", positionDamping)
        .field("rotationDamping", rotationDamping)
        .field("clearance", clearance)
        .field("groundLayers", groundLayers);
}

}  // namespace vehicle

/*
 * Circles the camera around the vehicle that VehicleController::current() returns. Enabling only
 * clears a flag; the first lateUpdate that finds a vehicle picks the start angle, and later ones
 * advance it. The resulting position goes through keepCameraClear before the camera turns to the
 * focus.
 */
#include "vehicle/finish_orbit.h"

#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "vehicle/vehicle_controller.h"

namespace vehicle {

void FinishOrbit::onEnable() {
    placed_ = false;
}

void FinishOrbit::lateUpdate() {
    VehicleController* vehicle = VehicleController::current();
    if (vehicle == nullptr) {
        return;
    }
    const engine::Transform& v = vehicle->transform();
    if (!placed_) {
        // Start on the vehicle's front quarter, where the finish reads best.
        const engine::Vector3 ahead = v.forward();
        // The angle is measured in world axes, so a vehicle facing +x (90 degrees) starts the
        // camera at 125, and the orbit does not turn with the vehicle afterwards.
        angle_ = std::atan2(ahead.x, ahead.z) * engine::kRadToDeg + 35.0f;
        placed_ = true;
    } else {
        angle_ = std::fmod(angle_ + degreesPerSecond * engine::Time::unscaledDeltaTime(), 360.0f);
    }
    const engine::Vector2 extent = vehicleExtent(vehicle->gameObject());
    const engine::Vector3 focus = vehicleFocus(vehicle->gameObject(), extent.y * 0.6f);
    const float a = angle_ * engine::kDegToRad;
    const float out = extent.x + radius;
    const engine::Vector3 wanted =
        focus + engine::Vector3(std::sin(a) * out, height, std::cos(a) * out);
    engine::Transform& self = transform();
    self.setPosition(
        keepCameraClear(focus, wanted, clearance, static_cast<uint32_t>(groundLayers)));
    self.lookAt(focus);
}

void FinishOrbit::reflect(engine::Reflector& r) {
    r.field("radius", radius)
        .field("height", height)
        .field("degreesPerSecond", degreesPerSecond)
        .field("clearance", clearance)
        .field("groundLayers", groundLayers);
}

}  // namespace vehicle

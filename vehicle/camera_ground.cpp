#include "vehicle/camera_ground.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_colliders.h"

namespace vehicle {

using engine::Vector3;

namespace {

// Gap kept between the camera and ground that blocks the view.
constexpr float kWallGap = 0.3f;

}  // namespace

Vector3 keepCameraClear(const Vector3& pivot, const Vector3& wanted, float clearance,
                        uint32_t groundLayers) {
    Vector3 at = wanted;
    const Vector3 toCamera = wanted - pivot;
    const float distance = glm::length(toCamera);
    engine::RaycastHit hit;
    if (distance > 1e-4f &&
        engine::Physics::raycast(pivot, toCamera, distance, groundLayers, &hit)) {
        at = pivot + toCamera / distance * std::max(hit.distance - kWallGap, 0.0f);
    }
    // Probe down from the pivot's height: the line of sight above already keeps ground from
    // standing between the two, and a bridge overhead must not lift the camera onto it.
    const Vector3 top(at.x, std::max(at.y, pivot.y) + 1.0f, at.z);
    if (engine::Physics::raycast(top, Vector3(0.0f, -1.0f, 0.0f), top.y - at.y + clearance,
                                 groundLayers, &hit)) {
        at.y = std::max(at.y, hit.point.y + clearance);
    }
    return at;
}

Vector3 vehicleFocus(const engine::GameObject& vehicle, float fallbackHeight) {
    const engine::Transform& t = vehicle.transform();
    if (const engine::Transform* views = t.find("Views");
        views != nullptr && views->childCount() > 0) {
        return views->child(0)->position();
    }
    return t.position() + t.up() * fallbackHeight;
}

engine::Vector2 vehicleExtent(const engine::GameObject& vehicle) {
    if (const auto* box = vehicle.getComponent<engine::BoxCollider>()) {
        return {box->size.z * 0.5f, box->center.y + box->size.y * 0.5f};
    }
    return {2.0f, 1.5f};
}

}  // namespace vehicle

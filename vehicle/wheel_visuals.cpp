/*
 * Records each wheel model's rest pose relative to the vehicle, then rebuilds its world pose from
 * suspension, steering and roll values. capture fills the wheel list and place looks wheels up by
 * the same index, so until capture has run place moves nothing. Both go through a body frame that
 * leaves out the vehicle's scale.
 */
#include "vehicle/wheel_visuals.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/scene/mesh_filter.h"

namespace vehicle {

using engine::Quaternion;
using engine::Vector3;

Vector3 toBodySpace(const engine::Transform& t, const Vector3& world) {
    // The conjugate equals the inverse only for a unit quaternion, so the rotation must be
    // normalised.
    return glm::conjugate(t.rotation()) * (world - t.position());
}

Vector3 fromBodySpace(const engine::Transform& t, const Vector3& local) {
    return t.position() + t.rotation() * local;
}

namespace {

// Half the vertical size of the model's mesh in the vehicle's space.
float measureRadius(const engine::Transform& vehicle, const engine::GameObject& model) {
    const auto* filter = model.getComponent<engine::MeshFilter>();
    if (filter == nullptr || !filter->mesh) {
        return 0.0f;
    }
    const engine::Bounds& b = filter->mesh->bounds();
    const engine::Matrix4x4& toWorld = model.transform().localToWorld();
    float lo = 1e30f;
    float hi = -1e30f;
    // Bits 0, 1 and 2 of corner choose the signs of x, y and z, so 5 gives (1, -1, 1). A rotated
    // model can have its highest point at any corner.
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 sign((corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                           (corner & 4) != 0 ? 1.0f : -1.0f);
        const Vector3 world = Vector3(toWorld * engine::Vector4(b.center + b.extents * sign, 1.0f));
        const float y = toBodySpace(vehicle, world).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    return (hi - lo) * 0.5f;
}

}  // namespace

void WheelVisuals::capture(const engine::Transform& vehicle,
                           const std::vector<engine::Ref<engine::GameObject>>& models) {
    wheels_.clear();
    for (const auto& ref : models) {
        Wheel w;
        w.model = ref;
        if (engine::GameObject* go = ref.get()) {
            const engine::Transform& t = go->transform();
            w.centre = toBodySpace(vehicle, t.position());
            w.restRotation = glm::conjugate(vehicle.rotation()) * t.rotation();
            w.radius = measureRadius(vehicle, *go);
        }
        // Added even for an empty reference, so indices still match those in models.
        wheels_.push_back(w);
    }
    captured_ = true;
}

void WheelVisuals::place(const engine::Transform& vehicle, size_t index, const Vector3& hardpoint,
                         float hang, float steer, float spin) const {
    if (index >= wheels_.size()) {
        return;
    }
    engine::GameObject* go = wheels_[index].model.get();
    if (go == nullptr) {
        return;
    }
    const Quaternion steering = glm::angleAxis(steer, Vector3(0.0f, 1.0f, 0.0f));
    const Quaternion rolling = glm::angleAxis(spin, Vector3(1.0f, 0.0f, 0.0f));
    // Hang runs down the body's y axis: hardpoint y 0.5 with hang 0.3 puts the centre at 0.2.
    const Vector3 centre = hardpoint - Vector3(0.0f, hang, 0.0f);
    // Rotations apply right to left: rest pose, roll about the axle, steer, then vehicle. Rolling
    // before steering keeps the steering axis upright in the body.
    go->transform().setPositionAndRotation(
        fromBodySpace(vehicle, centre),
        vehicle.rotation() * steering * rolling * wheels_[index].restRotation);
}

}  // namespace vehicle

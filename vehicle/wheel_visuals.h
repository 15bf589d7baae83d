#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace vehicle {

// The wheel models of a vehicle: where each stood when first seen, and its pose each frame.
class WheelVisuals {
public:
    struct Wheel {
        engine::Ref<engine::GameObject> model;
        // In the vehicle object's unscaled space, as authored.
        engine::Vector3 centre{0.0f};
        engine::Quaternion restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        // Half the model's height, or 0 when it has no mesh to measure.
        float radius = 0.0f;
    };

    // Measures the models (null entries are kept as gaps).
    void capture(const engine::Transform& vehicle,
                 const std::vector<engine::Ref<engine::GameObject>>& models);
    bool captured() const { return captured_; }
    const std::vector<Wheel>& wheels() const { return wheels_; }

    // Puts wheel `index` where the suspension holds it, turned by `steer` and rolled by `spin`
    // (radians; positive steers right and rolls forwards).
    void place(const engine::Transform& vehicle, size_t index, const engine::Vector3& hardpoint,
               float hang, float steer, float spin) const;

private:
    std::vector<Wheel> wheels_;
    bool captured_ = false;
};

// A point of the world in `t`'s position and rotation, ignoring its scale (the physics frame).
engine::Vector3 toBodySpace(const engine::Transform& t, const engine::Vector3& world);
engine::Vector3 fromBodySpace(const engine::Transform& t, const engine::Vector3& local);

}  // namespace vehicle

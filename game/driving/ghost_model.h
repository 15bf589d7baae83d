#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "game/driving/ghost_file.h"

namespace game {

// The wheel models of a vehicle root (its VehicleController's list: front pair first) and how
// each stood on the vehicle when first seen, so that their steering and roll can be read off
// and put back as the wheel visuals apply them: vehicle * steer about y * roll about x * rest.
class GhostWheels {
public:
    struct Wheel {
        engine::Ref<engine::GameObject> model;
        engine::Quaternion rest{1.0f, 0.0f, 0.0f, 0.0f};
        bool front = false;
    };

    // Reads the wheels of `car` as they stand now; none when it has no vehicle controller.
    static GhostWheels of(const engine::GameObject& car);

    const std::vector<Wheel>& wheels() const { return wheels_; }
    // Steering and wrapped roll (radians) of the first front and the first rear wheel, into
    // `pose`; zero for what the vehicle lacks.
    void read(const engine::GameObject& car, GhostSample& pose) const;
    // Turns and rolls the wheels of `car` as `pose` says.
    void apply(const engine::GameObject& car, const GhostSample& pose) const;

    // Wheels of a copy: the same rest rotations on other models.
    void add(Wheel wheel) { wheels_.push_back(std::move(wheel)); }

private:
    std::vector<Wheel> wheels_;
};

// Makes the ghost: a copy of `source`'s visible meshes only (no colliders, bodies or scripts),
// under `root`, drawn translucent with `opacity` and casting no shadow. Its wheels are listed in
// `wheels`. Returns false when the vehicle has nothing to draw.
bool buildGhostModel(const engine::GameObject& source, engine::GameObject& root, float opacity,
                     GhostWheels& wheels);

// Unwraps an angle that comes wrapped to (-pi, pi] each frame into a running total.
class AngleUnwrap {
public:
    void reset() { started_ = false; }
    float next(float wrapped);

private:
    float last_ = 0.0f;
    float total_ = 0.0f;
    bool started_ = false;
};

}  // namespace game

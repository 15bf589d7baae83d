#pragma once

#include "engine/core/component.h"

namespace ambience {

// Spins its object by fixed degrees about its own axes every frame (a windmill's sails).
class TubeRotate : public engine::Script {
    ENGINE_COMPONENT(TubeRotate)
public:
    // Degrees per frame, not per second: the spin follows the frame rate.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace ambience

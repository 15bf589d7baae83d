#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace rendering {

// Flies its object round a fixed loop over `center`, bobbing up and down, looking at the centre:
// the same path every run, so frame timings over it compare.
class CameraFlyby : public engine::Script {
    ENGINE_COMPONENT(CameraFlyby)
public:
    engine::Vector3 center{0.0f};
    float radius = 100.0f;
    float height = 40.0f;
    // Up and down about `height`, once per lap.
    float bob = 10.0f;
    float degreesPerSecond = 12.0f;

    // Where the path is after `seconds` of game time.
    engine::Vector3 positionAt(float seconds) const;

    void start() override;
    void lateUpdate() override;
    void reflect(engine::Reflector& r) override;

private:
    void place();
};

}  // namespace rendering

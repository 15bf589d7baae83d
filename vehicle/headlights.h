#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/scene/light.h"

namespace vehicle {

// The vehicle's headlamp beams: spot lights that light the road ahead, dark until switched on.
class Headlights : public engine::Script {
    ENGINE_COMPONENT(Headlights)
public:
    std::vector<engine::Ref<engine::Light>> beams;
    bool on = false;

    void awake() override;
    // Switches every beam; cheap to call every frame.
    void SetOn(bool value);
    void reflect(engine::Reflector& r) override;

private:
    void apply();
};

}  // namespace vehicle

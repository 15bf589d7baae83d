#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace Groundcoat {

// A fixed look over the painted terrain for scripts and screenshots: `Show` switches on a
// camera object set in the scene (drawn above the game's cameras) and `Show(false)` off again.
// While shown, a `fogDensity` of 0 or more thins the scene's fog so distant ground stays
// readable; the scene's own density comes back on hiding.
class GroundcoatViewpoint : public engine::Script {
    ENGINE_COMPONENT(GroundcoatViewpoint)
public:
    engine::Ref<engine::GameObject> view;
    float fogDensity = -1.0f;

    void Show(bool on);
    void onDisable() override;
    void reflect(engine::Reflector& r) override;

private:
    bool shown_ = false;
    float sceneFogDensity_ = 0.0f;
};

}  // namespace Groundcoat

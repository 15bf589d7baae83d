#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "vehicle/drive_input.h"

namespace vehicle {

// The on-screen driving controls: four held buttons, read together with the keyboard and the
// game pad.
class VehicleControls : public engine::Script {
    ENGINE_COMPONENT(VehicleControls)
public:
    engine::Ref<engine::Selectable> accelerate;
    engine::Ref<engine::Selectable> brake;
    engine::Ref<engine::Selectable> left;
    engine::Ref<engine::Selectable> right;

    // The buttons held now, merged with the keyboard and the game pad.
    DriveInput read() const;

    void reflect(engine::Reflector& r) override;
};

}  // namespace vehicle

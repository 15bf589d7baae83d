/*
 * Fills the shared type registry with one add per component class, once the engine's physics types
 * are registered; a new vehicle component needs its own line in this list.
 */
#include "vehicle/vehicle_types.h"

#include "engine/core/type_registry.h"
#include "engine/physics/physics_types.h"
#include "vehicle/finish_orbit.h"
#include "vehicle/headlights.h"
#include "vehicle/smooth_follow.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_controls.h"

namespace vehicle {

void registerVehicleTypes() {
    engine::registerPhysicsTypes();
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<VehicleController>();
    reg.add<VehicleControls>();
    reg.add<SmoothFollow>();
    reg.add<FinishOrbit>();
    reg.add<Headlights>();
}

}  // namespace vehicle

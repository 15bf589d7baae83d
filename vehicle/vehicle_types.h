#pragma once

namespace vehicle {

// Registers the vehicle package's components (and the physics ones its prefabs use) with the
// scene loader.
void registerVehicleTypes();

}  // namespace vehicle

/*
 * Adds the run timer and ghost components to the engine's shared type registry, in one call.
 */
#include "game/driving/run_record_types.h"

#include "engine/core/type_registry.h"
#include "game/driving/ghost_car.h"
#include "game/driving/run_timer.h"

namespace game {

void registerRunRecordTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<RunTimer>();
    reg.add<GhostCar>();
}

}  // namespace game

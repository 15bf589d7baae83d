/*
 * Adds the run timer and the ghost car to the engine's shared type registry.
 */
#include "game/run_record_types.h"

#include "engine/core/type_registry.h"
#include "game/ghost_car.h"
#include "game/run_timer.h"

namespace game {

void registerRunRecordTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<RunTimer>();
    reg.add<GhostCar>();
}

}  // namespace game

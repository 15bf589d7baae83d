#include "game/game_types.h"

#include "engine/core/type_registry.h"
#include "game/loading.h"
#include "game/splash.h"
#include "game/start_game.h"

namespace game {

void registerGameTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<Loading>();
    reg.add<Splash>();
    reg.add<StartGame>();
}

}  // namespace game

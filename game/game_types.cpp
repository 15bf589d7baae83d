/*
 * Gathers type registration into a single call. registerGameTypes() first has the engine's audio,
 * render and physics parts register theirs, then runs the game's own registration functions and
 * adds its component classes one by one to the shared TypeRegistry. Scenes that carry these
 * components depend on this call having been made first.
 */
#include "game/game_types.h"

#include "engine/audio/audio_types.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types_registry.h"
#include "game/driving/fail_watch.h"
#include "game/driving/game_over_simulation.h"
#include "game/driving/game_play.h"
#include "game/driving/game_play_manager.h"
#include "game/driving/goal_pointer.h"
#include "game/driving/player_triger.h"
#include "game/driving/run_record_types.h"
#include "game/driving/run_result_view.h"
#include "game/driving/run_rewind.h"
#include "game/flow/game_manager.h"
#include "game/flow/loading.h"
#include "game/flow/splash.h"
#include "game/flow/start_game.h"
#include "game/screens/active_switch.h"
#include "game/screens/back_key_button.h"
#include "game/screens/level_selection.h"
#include "game/screens/main_menu.h"
#include "game/screens/ps_activate.h"
#include "game/screens/share_and_rate.h"
#include "game/screens/show_achievemnt.h"
#include "game/screens/texture_manager.h"
#include "game/screens/vehicle_selection.h"
#include "game/world/hill_world.h"
#include "game/world/hill_world_map.h"

namespace game {

void registerGameTypes() {
    // The menu scene's screens carry sounds, cameras and meshes of their own.
    engine::registerAudioTypes();
    engine::registerRenderTypes();
    // The driving scene's goals and vehicles are colliders and bodies.
    engine::registerPhysicsTypes();
    registerHillWorldGenerators();
    registerGoalArrowTexture();
    // Held by reference, so the additions land in the shared instance and not in a local copy.
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    // The list is kept by hand, in alphabetical order ignoring case. A new component class needs
    // its include above as well as a line here.
    reg.add<ActiveSwitch>();
    reg.add<BackKeyButton>();
    reg.add<FailWatch>();
    // It has no behaviour, but scenes may carry it, so the loader still has to know the type.
    reg.add<GameManager>();
    reg.add<GameOverSimulation>();
    reg.add<GamePlay>();
    reg.add<GamePlayManager>();
    reg.add<GoalPointer>();
    reg.add<HillWorldMap>();
    reg.add<Levelselection>();
    reg.add<Loading>();
    reg.add<MainMenu>();
    reg.add<PlayerTriger>();
    reg.add<PSActivate>();
    reg.add<RunResultView>();
    reg.add<RunRewind>();
    reg.add<ShareAndRate>();
    reg.add<ShowAchievemnt>();
    reg.add<Splash>();
    reg.add<StartGame>();
    reg.add<TextureManager>();
    reg.add<VehicleSelection>();
    // This group sits behind a function of its own, outside the alphabetical list above.
    registerRunRecordTypes();
}

}  // namespace game

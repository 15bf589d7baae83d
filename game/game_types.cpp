#include "game/game_types.h"

#include "engine/audio/audio_types.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics_types.h"
#include "engine/render/scene/render_types_registry.h"
#include "game/active_switch.h"
#include "game/back_key_button.h"
#include "game/fail_watch.h"
#include "game/game_manager.h"
#include "game/game_over_simulation.h"
#include "game/game_play.h"
#include "game/game_play_manager.h"
#include "game/goal_pointer.h"
#include "game/hill_world.h"
#include "game/hill_world_map.h"
#include "game/level_selection.h"
#include "game/loading.h"
#include "game/main_menu.h"
#include "game/player_triger.h"
#include "game/ps_activate.h"
#include "game/run_record_types.h"
#include "game/run_result_view.h"
#include "game/run_rewind.h"
#include "game/share_and_rate.h"
#include "game/show_achievemnt.h"
#include "game/splash.h"
#include "game/start_game.h"
#include "game/texture_manager.h"
#include "game/vehicle_selection.h"

namespace game {

void registerGameTypes() {
    // The menu scene's screens carry sounds, cameras and meshes of their own.
    engine::registerAudioTypes();
    engine::registerRenderTypes();
    // The driving scene's goals and vehicles are colliders and bodies.
    engine::registerPhysicsTypes();
    registerHillWorldGenerators();
    registerGoalArrowTexture();
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<ActiveSwitch>();
    reg.add<BackKeyButton>();
    reg.add<FailWatch>();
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
    registerRunRecordTypes();
}

}  // namespace game

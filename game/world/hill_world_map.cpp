/*
 * Loads the layout once on awake and lets other components reach it by scanning the live scripts
 * for this type.
 */
#include "game/world/hill_world_map.h"

#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game {

void HillWorldMap::awake() {
    try {
        plan_ = loadHillWorldLayout(layout);
    } catch (const LayoutError& e) {
        // A failed load throws before the assignment, so plan_ stays empty and plan() gives null.
        engine::Log::error(std::string(kTypeName) + ": " + e.what());
    }
}

HillWorldMap* HillWorldMap::inScene() {
    for (engine::Script* s : engine::World::current().liveScripts()) {
        if (auto* m = dynamic_cast<HillWorldMap*>(s)) {
            return m;
        }
    }
    return nullptr;
}

void HillWorldMap::reflect(engine::Reflector& r) {
    r.field("layout", layout);
}

}  // namespace game

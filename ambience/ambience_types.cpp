/*
 * Puts the scene-ambience component types into the engine's one shared type registry.
 */
#include "ambience/ambience_types.h"

#include "ambience/daynight.h"
#include "ambience/forest_maker.h"
#include "ambience/night_lights.h"
#include "ambience/pinch_zoom.h"
#include "ambience/refprobe.h"
#include "ambience/rp_refresh.h"
#include "ambience/scrolling_texture.h"
#include "ambience/testscript.h"
#include "ambience/tree_mesh.h"
#include "ambience/tube_rotate.h"
#include "engine/core/type_registry.h"

namespace ambience {

void registerAmbienceTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<daynight>();
    reg.add<ForestMaker>();
    reg.add<NightLights>();
    reg.add<PinchZoom>();
    reg.add<refprobe>();
    reg.add<RPRefresh>();
    reg.add<ScrollingTexture>();
    reg.add<testscript>();
    reg.add<TubeRotate>();
    // The tree mesh is a scene generator rather than a component, so it has its own registration
    // function instead of an add call. A new component type needs its own add line above.
    registerTreeMeshGenerator();
}

}  // namespace ambience

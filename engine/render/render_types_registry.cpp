/*
 * Registers the render components with the one shared TypeRegistry.
 */
#include "engine/render/render_types_registry.h"

#include "engine/core/type_registry.h"
#include "engine/render/camera.h"
#include "engine/render/image_effects.h"
#include "engine/render/lens_flare_layer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/projector.h"
#include "engine/render/reflection_probe.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_lighting.h"
#include "engine/render/skybox.h"
#include "engine/render/terrain.h"

namespace engine {

// A new render component needs its own line here, and its header above, before a scene can create
// it.
void registerRenderTypes() {
    auto& types = TypeRegistry::instance();
    types.add<Camera>();
    types.add<MeshFilter>();
    types.add<MeshRenderer>();
    types.add<Light>();
    types.add<Projector>();
    types.add<ReflectionProbe>();
    types.add<SkyboxComponent>();
    types.add<LensFlareLayer>();
    types.add<SunShafts>();
    types.add<ColorGrading>();
    types.add<Terrain>();
    // Draws nothing itself; scenes carry it as data that sets RenderSettings.
    types.add<SceneLighting>();
}

}  // namespace engine

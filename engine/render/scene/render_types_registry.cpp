/*
 * Adds the render layer's component types to the shared TypeRegistry, one call per type.
 */
#include "engine/render/scene/render_types_registry.h"

#include "engine/core/type_registry.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/image_effects.h"
#include "engine/render/scene/lens_flare_layer.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/projector.h"
#include "engine/render/scene/reflection_probe.h"
#include "engine/render/scene/renderer.h"
#include "engine/render/scene/scene_lighting.h"
#include "engine/render/scene/skybox.h"
#include "engine/render/scene/terrain.h"

namespace engine {

// A new component type of this layer needs its own add call and its header above. Only concrete
// types are added: ImageEffect is abstract, so SunShafts and ColorGrading stand here in its place.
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
    types.add<SceneLighting>();
}

}  // namespace engine

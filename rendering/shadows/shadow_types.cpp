/*
 * Registers this folder's component types with the one shared TypeRegistry, in a single call.
 */
#include "rendering/shadows/shadow_types.h"

#include "engine/core/type_registry.h"
#include "rendering/shadows/camera_flyby.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_mesh_part.h"
#include "rendering/shadows/combined_shadows.h"
#include "rendering/shadows/create_depth_map.h"
#include "rendering/shadows/decal_param.h"
#include "rendering/shadows/mobile_shadow.h"
#include "rendering/shadows/shadow_map.h"
#include "rendering/shadows/shadow_projector.h"
#include "rendering/shadows/shadow_receivers.h"
#include "rendering/shadows/switch_features.h"

namespace rendering {

// Each add() names a concrete type, so a new component needs both its header included above and a
// line of its own here; nothing is picked up automatically.
void registerShadowTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<CameraFlyby>();
    reg.add<CombinedMesh>();
    reg.add<CombinedMeshPart>();
    reg.add<CombinedShadows>();
    reg.add<CreateDepthMap>();
    reg.add<DecalParam>();
    reg.add<MobileShadow>();
    reg.add<ShadowMap>();
    reg.add<ShadowProjector>();
    reg.add<ShadowReceivers>();
    reg.add<SwitchFeatures>();
}

}  // namespace rendering

/*
 * Adds the two reflecting surfaces and the viewpoint to the shared type registry, one call per
 * type, with no check here for repeated registration.
 */
#include "rendering/reflection/reflection_types.h"

#include "engine/core/type_registry.h"
#include "rendering/reflection/mirror_reflection.h"
#include "rendering/reflection/mirror_viewpoint.h"
#include "rendering/reflection/planar_realtime_reflection.h"

namespace rendering {

void registerReflectionTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<MirrorReflection>();
    reg.add<PlanarRealtimeReflection>();
    reg.add<MirrorViewpoint>();
}

}  // namespace rendering

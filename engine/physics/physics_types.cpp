/*
 * Adds the component types for 3D colliders, 2D colliders and the rigid body to the shared
 * TypeRegistry, in one function that takes no arguments and keeps no state of its own.
 */
#include "engine/physics/physics_types.h"

#include "engine/core/type_registry.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain_collider.h"

namespace engine {

void registerPhysicsTypes() {
    auto& types = TypeRegistry::instance();
    types.add<BoxCollider>();
    types.add<SphereCollider>();
    types.add<CapsuleCollider>();
    types.add<MeshCollider>();
    types.add<TerrainCollider>();
    types.add<Rigidbody>();
    types.add<BoxCollider2D>();
    types.add<CircleCollider2D>();
}

}  // namespace engine

/*
 * Keeps the list of live colliders and describes, as a ShapeKey, what each shape is built from. A
 * collider enters the list when constructed and joins the current physics world if there is one;
 * its destructor undoes both. Primitives key on their own numbers, mesh and terrain on an asset
 * and its version, so unequal keys mean the shape is out of date. isTrigger is in no key, as it
 * does not alter the shape.
 */
#include "engine/physics/collider.h"

#include "engine/core/context.h"

#include <algorithm>

#include "engine/core/field_traits.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/terrain_data.h"
#include "engine/render/assets/terrain_fields.h"

namespace engine {
namespace {

// Held by the engine's context.
struct LiveRegistry {
    std::vector<Collider*> value{};
};

std::vector<Collider*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}

// Takes at most eight values, the size of the array, as the copy checks no bound. Unfilled slots
// stay 0.
ShapeKey keyOf(std::initializer_list<float> values) {
    ShapeKey k;
    std::copy(values.begin(), values.end(), k.values.begin());
    return k;
}

}  // namespace

Collider::Collider() {
    registry().push_back(this);
    if (PhysicsWorld* w = PhysicsWorld::current()) {
        // The derived part is not constructed yet, so join must not call kind() or shapeKey(),
        // which are pure virtual here.
        w->join(*this);
    }
}

Collider::~Collider() {
    if (world_ != nullptr) {
        world_->leave(*this);
    }
    // Erasing keeps the others in creation order.
    std::erase(registry(), this);
}

const std::vector<Collider*>& Collider::all() {
    return registry();
}

ShapeKey BoxCollider::shapeKey() const {
    return keyOf({center.x, center.y, center.z, size.x, size.y, size.z});
}

void BoxCollider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger).field("center", center).field("size", size);
}

ShapeKey SphereCollider::shapeKey() const {
    return keyOf({center.x, center.y, center.z, radius});
}

void SphereCollider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger).field("center", center).field("radius", radius);
}

ShapeKey CapsuleCollider::shapeKey() const {
    return keyOf({center.x, center.y, center.z, radius, height, static_cast<float>(direction)});
}

void CapsuleCollider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger)
        .field("center", center)
        .field("radius", radius)
        .field("height", height)
        .field("direction", direction);
}

ShapeKey MeshCollider::shapeKey() const {
    ShapeKey k;
    k.asset = sharedMesh.get();
    // Four vertices and six indices give 4 * 3 + 6 = 18; one more triangle over the same vertices
    // gives 21.
    k.assetVersion = sharedMesh ? sharedMesh->vertices.size() * 3 + sharedMesh->indexCount() : 0;
    return k;
}

void MeshCollider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger).field("sharedMesh", sharedMesh);
}

ShapeKey TerrainCollider::shapeKey() const {
    ShapeKey k;
    k.asset = terrainData.get();
    if (terrainData) {
        const Vector3& s = terrainData->size();
        k.values = {s.x, s.y, s.z, static_cast<float>(terrainData->heightmapResolution())};
        k.assetVersion = terrainData->heightsVersion();
    }
    return k;
}

void TerrainCollider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger).field("terrainData", terrainData);
}

}  // namespace engine

#pragma once

// From Bullet's collision objects back to colliders. Internal: only engine/physics/*.cpp.
#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

// The collider a wrapper (or one of its parents) stands for, else the object's first collider.
Collider* colliderOf(const btCollisionObjectWrapper* wrapper);
// The collider of a collision object; for a body, its child `childIndex` (or its first).
Collider* colliderOf(const btCollisionObject* object, int childIndex = -1);
// The layer a collision object was added on.
inline int layerOf(const btCollisionObject* object) {
    return object->getUserIndex2();
}
inline bool isGhost(const btCollisionObject* object) {
    return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace engine::physics_detail

#pragma once

// Raw Bullet access for code that builds on the physics world (the raycast vehicle). It pulls in
// Bullet headers: only engine/physics/ may include it (and the physics benchmark).
#include <btBulletDynamicsCommon.h>

namespace engine {

class PhysicsWorld;
class Rigidbody;

// The world's Bullet dynamics world.
btDiscreteDynamicsWorld* bulletWorld(PhysicsWorld& world);
// The body's Bullet rigid body, created now if the world has not built it yet; null when the
// body is inactive or no physics world exists. Its frame is the body's centre of mass.
btRigidBody* bulletBody(Rigidbody& body);

}  // namespace engine

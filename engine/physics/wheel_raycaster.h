#pragma once

#include <memory>

class btCollisionObject;
class btCollisionWorld;
class btVehicleRaycaster;

namespace engine {

// The ray each wheel casts: the nearest solid object that the vehicle's layer collides with,
// never the vehicle itself nor a trigger. Boxes are met exactly (Bullet's own ray test is
// approximate on them, badly so on large ones, which shakes a car rolling over a big slab).
std::unique_ptr<btVehicleRaycaster> makeWheelRaycaster(btCollisionWorld* world,
                                                       const btCollisionObject* vehicle);

}  // namespace engine

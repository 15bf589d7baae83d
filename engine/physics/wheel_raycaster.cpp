/*
 * Finds the ground under a wheel for Bullet's raycast vehicle. Each castRay() builds a fresh
 * WheelRay and runs it through the world's ray test. The filter, needsCollision(), does real work:
 * it casts on objects made of boxes itself and lets Bullet handle the other shapes. Both sides
 * share the closest fraction, so a near box hit cuts short Bullet's search, and nearest() then
 * picks the winner.
 */
#include "engine/physics/wheel_raycaster.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>

#include "engine/physics/bullet_access.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {

// The fraction runs from 0 at the ray's start to 1 at its end. Starting at 1 makes it the bound a
// first hit must beat.
struct Hit {
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};
};

// Where the segment from→to first enters the box placed at `frame`; false when it misses or
// starts inside.
bool rayBox(const btTransform& frame, const btBoxShape& box, const btVector3& from,
            const btVector3& to, Hit* hit) {
    // In the box's own space its faces lie along the axes, so each axis can be clipped separately.
    // The frame is rigid, so fractions along the ray stay the same.
    const btTransform inv = frame.inverse();
    const btVector3 o = inv * from;
    const btVector3 d = inv.getBasis() * (to - from);
    const btVector3 half = box.getHalfExtentsWithMargin();
    btScalar enter = -1;
    btScalar leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to this pair of faces: it misses if it lies outside them,
        // otherwise they set no limit.
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(o[i]) > half[i]) {
                return false;
            }
            continue;
        }
        // With a half size of 1, a start at 3 and a direction of -4, t0 is 1 and t1 is 0.5; the
        // swap makes the entry 0.5, through the positive face.
        btScalar t0 = (-half[i] - o[i]) / d[i];
        btScalar t1 = (half[i] - o[i]) / d[i];
        btScalar s = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        // The ray has left one pair of faces before entering another, so it misses.
        if (enter > leave) {
            return false;
        }
    }
    // A negative entry means the ray started inside the box or already past it.
    if (axis < 0 || enter < 0 || enter > 1) {
        return false;
    }
    btVector3 n(0, 0, 0);
    n[axis] = side;
    hit->fraction = enter;
    hit->normal = (frame.getBasis() * n).normalized();
    return true;
}

// The closest hit, boxes by hand and every other shape by Bullet.
class WheelRay : public btCollisionWorld::ClosestRayResultCallback {
public:
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), self_(self), layer_(self->getUserIndex2()) {
        // Makes Bullet cast on convex shapes with its GJK caster instead of the default
        // sub-simplex one.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // These filters come before the box cast, so the vehicle itself, triggers and layers that
        // do not collide cannot record a hit.
        if (object == self_ || !object->hasContactResponse() ||
            !engine::Physics::layersCollide(layer_, object->getUserIndex2())) {
            return false;
        }
        return !castOnBoxes(*object);
    }

    // Bullet's hit unless a box was nearer.
    bool nearest(btVector3* point, btVector3* normal, btScalar* fraction,
                 const btCollisionObject** object) const {
        // The shared fraction alone does not tell whose hit it is. If Bullet hits at 0.6 and a box
        // then at 0.4, the fraction drops to 0.4 while m_collisionObject stays set; 0.4 is not
        // below 0.4, so the box wins. Ties go to the box as well.
        if (boxObject_ != nullptr &&
            !(m_collisionObject != nullptr && m_closestHitFraction < boxHit_.fraction)) {
            *fraction = boxHit_.fraction;
            *normal = boxHit_.normal;
            *point = m_rayFromWorld.lerp(m_rayToWorld, boxHit_.fraction);
            *object = boxObject_;
            return true;
        }
        if (m_collisionObject == nullptr) {
            return false;
        }
        *fraction = m_closestHitFraction;
        *normal = m_hitNormalWorld.normalized();
        *point = m_hitPointWorld;
        *object = m_collisionObject;
        return true;
    }

private:
    // Tests an object made of boxes (a box, or a compound of boxes) by hand; false leaves the
    // object to Bullet.
    bool castOnBoxes(const btCollisionObject& object) const {
        const btCollisionShape* shape = object.getCollisionShape();
        const btTransform& frame = object.getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            consider(object, frame, static_cast<const btBoxShape&>(*shape));
            return true;
        }
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
            return false;
        }
        const auto& compound = static_cast<const btCompoundShape&>(*shape);
        // All children are checked before any is cast on, because a compound handed to Bullet
        // halfway would leave box hits behind.
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) {
                return false;
            }
        }
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            consider(object, frame * compound.getChildTransform(i),
                     static_cast<const btBoxShape&>(*compound.getChildShape(i)));
        }
        return true;
    }

    void consider(const btCollisionObject& object, const btTransform& frame,
                  const btBoxShape& box) const {
        Hit hit;
        if (rayBox(frame, box, m_rayFromWorld, m_rayToWorld, &hit) &&
            hit.fraction < boxHit_.fraction) {
            boxHit_ = hit;
            boxObject_ = &object;
            // Bullet then skips whatever lies beyond. The callback itself is never const; only
            // Bullet's filter interface is.
            auto& closest = const_cast<WheelRay*>(this)->m_closestHitFraction;
            // Takes the minimum because Bullet may already have found something nearer, which this
            // box must not push back.
            closest = std::min(closest, hit.fraction);
        }
    }

    const btCollisionObject* self_;
    int layer_;
    // needsCollision is const in Bullet's interface; the box hits are its side results.
    mutable Hit boxHit_;
    // Null until a box is hit, which is how nearest() tells a real hit from the default one.
    mutable const btCollisionObject* boxObject_ = nullptr;
};

class WheelRaycaster : public btVehicleRaycaster {
public:
    // Both pointers are borrowed, so the world and the vehicle's body must outlive the raycaster.
    WheelRaycaster(btCollisionWorld* world, const btCollisionObject* self)
        : world_(world), self_(self) {}

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        WheelRay ray(from, to, self_);
        world_->rayTest(from, to, ray);
        const btCollisionObject* object = nullptr;
        btScalar fraction = 1;
        if (!ray.nearest(&result.m_hitPointInWorld, &result.m_hitNormalInWorld, &fraction,
                         &object)) {
            // Null tells the vehicle that the wheel is in the air; `result` has not been touched.
            return nullptr;
        }
        // The vehicle derives the suspension length from this: 0.5 on a 0.8 m ray puts the ground
        // 0.4 m from its start.
        result.m_distFraction = fraction;
        return const_cast<btCollisionObject*>(object);
    }

private:
    btCollisionWorld* world_;
    const btCollisionObject* self_;
};

}  // namespace

// `vehicle` is the object the rays ignore, and its layer decides what they can hit. It must not be
// null, since each cast reads that layer.
std::unique_ptr<btVehicleRaycaster> makeWheelRaycaster(btCollisionWorld* world,
                                                       const btCollisionObject* vehicle) {
    return std::make_unique<WheelRaycaster>(world, vehicle);
}

}  // namespace engine

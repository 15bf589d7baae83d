#pragma once

// The physics world's Bullet side. Internal: only engine/physics/*.cpp include this.
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics_detail {

inline btVector3 toBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion fromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

struct Pose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose&) const = default;
};

// What a Bullet collision object stands for, in its user index.
enum ObjectRole { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;

// A live collider's shape, and its own collision object unless it is part of a body.
struct ColliderProxy {
    Collider* collider = nullptr;
    const Transform* transform = nullptr;
    // The Transform's version when its pose was last taken in.
    uint64_t seenVersion = 0;
    ShapeKey key;
    Vector3 scale{1.0f};
    bool ghost = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    // The shape's frame within its object's (unscaled) frame.
    btTransform offset = btTransform::getIdentity();
    float volume = 0.0f;
    std::unique_ptr<btCollisionObject> object;
    Pose placedAt;
    int layer = 0;
    BodyProxy* body = nullptr;
    // Pose of the collider's object relative to the body's object, when part of a body.
    Pose relative;
};

// A live rigid body: its compound of colliders and its last two step poses.
struct BodyProxy {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> children;
    bool dirty = true;
    bool inWorld = false;
    bool kinematic = false;
    float mass = 0.0f;
    int layer = 0;
    // The body's frame (centre of mass) within its object's frame.
    btTransform com = btTransform::getIdentity();
    btTransform previous = btTransform::getIdentity();
    btTransform latest = btTransform::getIdentity();
    // The Transform pose last written or followed; any other pose is a teleport.
    Pose written;
    uint64_t writtenVersion = 0;
    bool placed = false;
};

}  // namespace engine::physics_detail

namespace engine {

// The Bullet world and every proxy, in creation order so runs repeat exactly.
struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghostPairs;
    std::unique_ptr<btOverlapFilterCallback> layerFilter;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    // Every collider and body in this world, live or not, in the order they were made; and
    // the proxies of those that take part, in the order they joined.
    std::vector<Collider*> colliderMembers;
    // Active colliders whose shape could not be built, with the fields it was tried with.
    std::vector<std::pair<Collider*, ShapeKey>> unbuilt;
    std::vector<Rigidbody*> bodyMembers;
    std::vector<std::unique_ptr<physics_detail::ColliderProxy>> colliders;
    std::vector<std::unique_ptr<physics_detail::BodyProxy>> bodies;
    uint64_t matrixVersion = 0;
    // The hierarchy last looked at; a member joining or leaving asks for another look.
    const World* sceneWorld = nullptr;
    uint64_t hierarchyVersion = 0;
    bool membersChanged = true;

    // (trigger, other) instance ids overlapping after the latest frame's steps, sorted; the
    // same for the frame being reported, and the colliders touching one trigger.
    std::vector<std::pair<int, int>> overlaps;
    std::vector<std::pair<int, int>> overlapsNow;
    std::vector<Collider*> touched;
};

}  // namespace engine

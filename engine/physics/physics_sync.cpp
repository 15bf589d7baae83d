// Keeps the Bullet world in step with the scene: proxies for new colliders and bodies, removal
// of inactive ones, rebuilt shapes after field changes, moved Transforms.
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider_shapes.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/terrain_collider.h"

namespace engine {

using physics_detail::BodyProxy;
using physics_detail::ColliderProxy;
using physics_detail::Pose;

namespace {

// A pair needs each side's group in the other side's mask. Static and kinematic objects therefore
// never pair among themselves, and ghosts meet dynamic and kinematic bodies but not static
// colliders: the static mask admits ghosts, yet the ghost mask lacks the static group.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kDynamicMask = btBroadphaseProxy::AllFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kKinematicMask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::SensorTrigger;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kStaticMask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::SensorTrigger;
constexpr int kGhostGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kGhostMask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter;

Pose poseOf(const Transform& t) {
    return {t.position(), t.rotation()};
}

btTransform frameOf(const Pose& p) {
    return btTransform(physics_detail::toBt(p.rotation), physics_detail::toBt(p.position));
}

// The child's pose in the body's frame, without scale, which goes into the shape instead. The
// conjugate serves as the inverse because rotations are unit quaternions. With the body turned 90
// degrees about y, a child 2 units away along world x comes out at (0, 0, 2).
Pose relativePose(const Transform& body, const Transform& child) {
    const Quaternion inv = glm::conjugate(body.rotation());
    return {inv * (child.position() - body.position()), inv * child.rotation()};
}

// The nearest Rigidbody on the object or an ancestor, when it is active.
Rigidbody* owningBody(const GameObject& go) {
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>()) {
            // An inactive nearest body ends the search; the collider is not passed on to a body
            // higher up.
            return rb->gameObject().activeInHierarchy() ? rb : nullptr;
        }
    }
    return nullptr;
}

// Where a static collider or trigger sits: terrains take only their object's position.
btTransform placement(const ColliderProxy& p, const Pose& pose) {
    Pose placed = pose;
    if (p.collider->kind() == Collider::Kind::Terrain) {
        placed.rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return frameOf(placed) * p.offset;
}

}  // namespace

// Picks the cheaper of two ways to update colliders, then updates the bodies. The full pass runs
// when the layer matrix, the members, the scene world or its hierarchy changed, or when
// refreshColliders gives up. Bodies come last because the collider work marks them dirty, and
// syncBody is what rebuilds their compounds.
void PhysicsWorld::syncScene() {
    Impl& m = *impl_;
    const bool refilter = m.matrixVersion != Physics::layerMatrixVersion();
    m.matrixVersion = Physics::layerMatrixVersion();
    const World* world = World::exists() ? &World::current() : nullptr;
    const uint64_t hierarchy = world != nullptr ? world->hierarchyVersion() : 0;
    const bool relook =
        refilter || m.membersChanged || world != m.sceneWorld || hierarchy != m.hierarchyVersion;
    // refreshColliders may stop halfway after moving some colliders. That does no harm, as follow
    // records the version it saw and the full pass then skips those moves.
    if (relook || !refreshColliders()) {
        syncMembers(refilter);
    }
    for (auto& b : m.bodies) {
        syncBody(*b, refilter);
    }
}

void PhysicsWorld::syncMembers(bool refilter) {
    Impl& m = *impl_;
    ++syncCounts_.membershipPasses;
    // Bodies go first: syncCollider attaches a collider through its owner's proxy_, which has to
    // exist by then.
    for (Rigidbody* rb : m.bodyMembers) {
        const bool want = rb->gameObject().activeInHierarchy();
        if (!want && rb->proxy_ != nullptr) {
            bodyGone(*rb);
        } else if (want && rb->proxy_ == nullptr) {
            auto b = std::make_unique<BodyProxy>();
            b->rb = rb;
            rb->proxy_ = b.get();
            m.bodies.push_back(std::move(b));
        }
    }
    // syncCollider fills this list again with the colliders whose shape still cannot be built.
    m.unbuilt.clear();
    for (Collider* c : m.colliderMembers) {
        syncCollider(*c, refilter);
    }
    // Taking stale proxies out marked the members as changed; they are all up to date now.
    m.membersChanged = false;
    m.sceneWorld = World::exists() ? &World::current() : nullptr;
    m.hierarchyVersion = m.sceneWorld != nullptr ? m.sceneWorld->hierarchyVersion() : 0;
}

void PhysicsWorld::syncCollider(Collider& collider, bool refilter) {
    Impl& m = *impl_;
    Collider* c = &collider;
    const bool want = c->isActiveAndEnabled();
    // Most colliders of a driving scene sit in the hidden levels.
    if (!want && c->proxy_ == nullptr) {
        return;
    }
    // Triggers get no owner even below a Rigidbody. They stay separate ghost objects that follow
    // their own Transform.
    Rigidbody* owner = want && !c->isTrigger ? owningBody(c->gameObject()) : nullptr;
    BodyProxy* body = owner != nullptr ? owner->proxy_ : nullptr;
    const Vector3 scale = c->transform().lossyScale();
    ColliderProxy* p = c->proxy_;
    if (p != nullptr) {
        // Any of these changes drops the proxy and builds a new one, instead of patching it. A
        // proxy with neither body nor object is one whose body went away in bodyGone; it needs an
        // object of its own now. Terrains ignore scale changes.
        const bool stale = !want || p->key != c->shapeKey() || p->ghost != c->isTrigger ||
                           p->body != body || (body == nullptr && !p->object) ||
                           (p->scale != scale && c->kind() != Collider::Kind::Terrain);
        if (stale) {
            colliderGone(*c);
            p = nullptr;
        }
    }
    if (!want) {
        return;
    }
    const Transform& t = c->transform();
    const int layer = c->gameObject().layer();
    if (p == nullptr) {
        auto made = std::make_unique<ColliderProxy>();
        made->collider = c;
        made->transform = &t;
        made->key = c->shapeKey();
        made->scale = scale;
        made->ghost = c->isTrigger;
        // A collider without a usable shape gets no proxy. It is noted with its current key, so
        // refreshColliders asks for another try once the key differs.
        if (!physics_detail::buildShape(*c, scale, *made)) {
            m.unbuilt.emplace_back(c, made->key);
            return;
        }
        p = made.get();
        c->proxy_ = p;
        m.colliders.push_back(std::move(made));
        ++syncCounts_.colliderUpdates;
        p->seenVersion = t.version();
        // A collider on a body has no collision object of its own. Its shape joins the body's
        // compound when syncBody sees the dirty flag.
        if (body != nullptr) {
            p->body = body;
            p->relative = relativePose(owner->transform(), t);
            body->children.push_back(p);
            body->dirty = true;
            return;
        }
        // A ghost object keeps a list of what overlaps it, and the no-response flag stops it from
        // pushing anything.
        if (p->ghost) {
            auto ghost = std::make_unique<btPairCachingGhostObject>();
            ghost->setCollisionFlags(ghost->getCollisionFlags() |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
            p->object = std::move(ghost);
        } else {
            p->object = std::make_unique<btCollisionObject>();
        }
        // Shape, user data, layer and place must be set before the object is added, since adding
        // it can already form pairs and the layer filter reads the layer from user index 2.
        p->object->setCollisionShape(p->shape.get());
        p->object->setUserPointer(p);
        p->object->setUserIndex(physics_detail::kColliderObject);
        p->object->setUserIndex2(layer);
        p->placedAt = poseOf(t);
        p->object->setWorldTransform(placement(*p, p->placedAt));
        p->layer = layer;
        if (p->ghost) {
            m.world.addCollisionObject(p->object.get(), kGhostGroup, kGhostMask);
        } else {
            m.world.addCollisionObject(p->object.get(), kStaticGroup, kStaticMask);
        }
        return;
    }
    // The broadphase filters a pair when it is formed, so a changed layer or matrix takes effect
    // only by removing and adding the object again. Colliders on a body are covered by the same
    // step in syncBody.
    if (p->body == nullptr && (refilter || layer != p->layer)) {
        p->layer = layer;
        p->object->setUserIndex2(layer);
        m.world.removeCollisionObject(p->object.get());
        m.world.addCollisionObject(p->object.get(), p->ghost ? kGhostGroup : kStaticGroup,
                                   p->ghost ? kGhostMask : kStaticMask);
        ++syncCounts_.colliderUpdates;
    }
    follow(*p);
}

// The quick pass for a frame without membership changes. It moves colliders in place and returns
// false at the first one that needs a new shape or a new kind of object.
bool PhysicsWorld::refreshColliders() {
    for (const auto& [c, key] : impl_->unbuilt) {
        if (c->shapeKey() != key) {
            return false;
        }
    }
    for (auto& owned : impl_->colliders) {
        ColliderProxy& p = *owned;
        const Collider& c = *p.collider;
        if (p.ghost != c.isTrigger || p.key != c.shapeKey()) {
            return false;
        }
        // An unchanged version means an unmoved Transform, which spares most of the work for
        // standing colliders, including the scale comparison.
        if (p.transform->version() == p.seenVersion) {
            continue;
        }
        if (c.kind() != Collider::Kind::Terrain && p.transform->lossyScale() != p.scale) {
            return false;
        }
        follow(p);
    }
    return true;
}

// Takes in a collider's moved Transform: a new place in the world, or a new place on its body.
void PhysicsWorld::follow(ColliderProxy& p) {
    const Transform& t = *p.transform;
    if (p.seenVersion == t.version()) {
        return;
    }
    p.seenVersion = t.version();
    // On a body only the pose relative to it matters. If that is unchanged, the compound can stay
    // as it is.
    if (p.body != nullptr) {
        const Pose rel = relativePose(p.body->rb->transform(), t);
        if (rel != p.relative) {
            p.relative = rel;
            p.body->dirty = true;
            ++syncCounts_.colliderUpdates;
        }
        return;
    }
    const Pose pose = poseOf(t);
    if (pose != p.placedAt) {
        p.placedAt = pose;
        p.object->setWorldTransform(placement(p, pose));
        // Setting the transform does not touch the broadphase; without new bounds, queries would
        // still look for the collider at its old place.
        impl_->world.updateSingleAabb(p.object.get());
        ++syncCounts_.colliderUpdates;
    }
}

// Works in three stages: take the body out and add it again if its setup changed, refresh gravity
// and damping, then teleport it if something other than writeTransforms moved its Transform. Drag
// is turned into damping by 1 - e^-drag, so a drag of 1 gives about 0.63.
void PhysicsWorld::syncBody(BodyProxy& b, bool refilter) {
    Impl& m = *impl_;
    Rigidbody& rb = *b.rb;
    Transform& t = rb.transform();
    const bool kinematic = rb.isKinematic;
    // Bullet treats mass 0 as immovable, which suits kinematic bodies. The small floor keeps a
    // dynamic body with mass 0 movable.
    const float mass = kinematic ? 0.0f : std::max(rb.mass, 1e-7f);
    const int layer = rb.gameObject().layer();
    const bool readd = b.dirty || !b.inWorld || kinematic != b.kinematic || mass != b.mass ||
                       layer != b.layer || refilter;
    if (readd) {
        ++syncCounts_.bodyUpdates;
        btVector3 linear(0, 0, 0);
        btVector3 angular(0, 0, 0);
        // The velocities are read before the body leaves the world and set again after it returns,
        // so a new mass or layer does not halt it.
        if (b.body && b.inWorld) {
            linear = b.body->getLinearVelocity();
            angular = b.body->getAngularVelocity();
            m.world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        if (b.dirty || !b.compound) {
            // Children sit relative to the centre of mass, which is the body's own frame.
            Vector3 com(0.0f);
            if (rb.customCenterOfMass_) {
                com = rb.centerOfMass_;
            } else {
                float volume = 0.0f;
                // Without a custom centre, the centre of mass is the average of the child origins
                // weighted by volume. Volumes 1 at x = 0 and 3 at x = 4 give x = 3. No children or
                // no volume gives the body's origin.
                for (const ColliderProxy* c : b.children) {
                    const btTransform local = frameOf(c->relative) * c->offset;
                    com += physics_detail::fromBt(local.getOrigin()) * c->volume;
                    volume += c->volume;
                }
                com = volume > 0.0f ? com / volume : Vector3(0.0f);
            }
            b.com = btTransform(btQuaternion::getIdentity(), physics_detail::toBt(com));
            auto compound =
                std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
            // Poses are shifted so that the centre of mass becomes the compound's origin: with the
            // centre at x = 3, a child at x = 4 sits at x = 1. Shapes go in by the order of
            // b.children, and the compound only points to them; the collider proxies own them.
            for (ColliderProxy* c : b.children) {
                compound->addChildShape(b.com.inverse() * frameOf(c->relative) * c->offset,
                                        c->shape.get());
            }
            // This frees the old compound while an existing body still points to it. The body is
            // out of the world at this moment and receives the new shape below.
            b.compound = std::move(compound);
            b.dirty = false;
        }
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            if (b.compound->getNumChildShapes() > 0) {
                b.compound->calculateLocalInertia(mass, inertia);
            } else {
                inertia = btVector3(mass, mass, mass);
            }
        }
        if (!b.body) {
            // There is no motion state, because poses are exchanged by this method and
            // writeTransforms. Leaving placed false forces the first placement below.
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserPointer(&b);
            b.body->setUserIndex(physics_detail::kBodyObject);
            b.placed = false;
        } else {
            b.body->setCollisionShape(b.compound.get());
            b.body->setMassProps(mass, inertia);
        }
        // Keeps addRigidBody from overwriting the body's gravity with the world's, which is zero
        // here. Each body gets its own gravity further down.
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            b.body->setActivationState(DISABLE_DEACTIVATION);
        } else if (b.body->getActivationState() == DISABLE_DEACTIVATION) {
            b.body->forceActivationState(ACTIVE_TAG);
        }
        b.body->setCollisionFlags(flags);
        b.body->setUserIndex2(layer);
        b.kinematic = kinematic;
        b.mass = mass;
        b.layer = layer;
        m.world.addRigidBody(b.body.get(), kinematic ? kKinematicGroup : kDynamicGroup,
                             kinematic ? kKinematicMask : kDynamicMask);
        b.inWorld = true;
        if (!kinematic) {
            b.body->setLinearVelocity(linear);
            b.body->setAngularVelocity(angular);
        }
        b.body->activate(true);
    }

    const btVector3 gravity =
        rb.useGravity ? physics_detail::toBt(Physics::gravity()) : btVector3(0, 0, 0);
    // Compared first, because waking the body on every sync would never let it fall asleep.
    if (b.body->getGravity() != gravity) {
        b.body->setGravity(gravity);
        b.body->activate(true);
    }
    // Drag is a per-second loss; Bullet's damping is the fraction kept off each second.
    b.body->setDamping(1.0f - std::exp(-std::max(rb.drag, 0.0f)),
                       1.0f - std::exp(-std::max(rb.angularDrag, 0.0f)));

    // writeTransforms stores the version it left behind. While that still matches, the Transform
    // holds our own output, perhaps an interpolated pose behind the real one, and must not be fed
    // back into the body.
    if (b.placed && t.version() == b.writtenVersion) {
        return;
    }
    b.writtenVersion = t.version();
    const Pose pose = poseOf(t);
    // A version can change without the pose changing, for instance through scale. Only a different
    // pose counts as a teleport.
    if (!b.placed || pose != b.written) {
        ++syncCounts_.bodyUpdates;
        const btTransform frame = frameOf(pose) * b.com;
        b.body->setWorldTransform(frame);
        // Resetting these frames keeps writeTransforms from blending across the jump. A kinematic
        // body that was already placed keeps its old interpolation frame, from which Bullet
        // derives the velocity it pushes others with.
        if (!kinematic || !b.placed) {
            b.body->setInterpolationWorldTransform(frame);
            b.previous = frame;
            b.latest = frame;
        }
        b.written = pose;
        b.placed = true;
        b.body->activate(true);
        m.world.updateSingleAabb(b.body.get());
    }
}

}  // namespace engine

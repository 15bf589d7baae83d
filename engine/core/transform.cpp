/*
 * Keeps a tree of local poses and derives world poses from it on demand. The setters write the
 * local fields and then call changed(), which marks the cached matrix stale on the node and its
 * descendants; localToWorld() rebuilds it at the next read, parents first. World-space setters
 * convert through the parent, so the local fields stay the one stored truth. A node without a
 * parent takes its sibling order from its scene's root list, so reparenting and reordering edit
 * either that list or the parent's children.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

Transform* Transform::child(size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

// Consumes one path segment per pass and goes down to the first child in sibling order with that
// name. There is no backtracking: with two children "a", only the first is searched for "a/b". An
// empty path gives this transform itself.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at != nullptr) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

size_t Transform::siblingIndex() const {
    const auto& list = parent_ != nullptr ? parent_->children_ : std::vector<Transform*>{};
    if (parent_ == nullptr) {
        Scene* scene = gameObject().scene();
        if (scene == nullptr) {
            return 0;
        }
        const auto& roots = scene->rootObjects();
        return static_cast<size_t>(std::find(roots.begin(), roots.end(), &gameObject()) -
                                   roots.begin());
    }
    return static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::setSiblingIndex(size_t index) {
    if (parent_ == nullptr) {
        Scene* scene = gameObject().scene();
        if (scene == nullptr) {
            return;
        }
        auto& roots = scene->roots_;
        // The object is taken out before the index is clamped: in [A, B, C], moving A to 5 leaves
        // [B, C], clamps to 2 and ends as [B, C, A].
        std::erase(roots, &gameObject());
        roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots.size())),
                     &gameObject());
        return;
    }
    auto& list = parent_->children_;
    std::erase(list, this);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), this);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) {
        t = t->parent_;
    }
    return t;
}

// The walk starts at this transform, so it counts as its own child; setParent relies on that to
// refuse an object as its own parent.
bool Transform::isChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

void Transform::detachFromParent() {
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else if (Scene* scene = gameObject().scene()) {
        std::erase(scene->roots_, &gameObject());
    }
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) {
        return;
    }
    if (parent != nullptr && parent->isChildOf(this)) {
        Log::engineError("cannot parent \"" + gameObject().name() + "\" under its own descendant");
        return;
    }
    // World values come from the parent chain, so they are read before the link is cut.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    const bool wasActive = gameObject().activeInHierarchy();

    detachFromParent();
    parent_ = parent;
    if (World* world = gameObject().world_) {
        world->hierarchyChanged();
    }
    if (parent != nullptr) {
        parent->children_.push_back(this);
        Scene* target = parent->gameObject().scene();
        Scene* from = gameObject().scene();
        // A scene owns its objects through owned_, so a move across scenes hands over the entries
        // of the whole subtree, inactive nodes too; otherwise the old scene's end would free
        // objects still linked into the new one.
        if (target != from && target != nullptr && from != nullptr) {
            gameObject().visitSubtree(true, [&](GameObject& node) {
                auto it = from->owned_.find(&node);
                if (it != from->owned_.end()) {
                    target->owned_.emplace(&node, std::move(it->second));
                    from->owned_.erase(it);
                }
                node.scene_ = target;
                return true;
            });
        }
    } else if (Scene* scene = gameObject().scene()) {
        scene->roots_.push_back(&gameObject());
    }

    // World scale is a per-axis product, so dividing by the parent's undoes it: 2 under a parent
    // of 4 becomes 0.5. Without the flag the local values stay and the world pose shifts with the
    // new parent.
    if (worldPositionStays) {
        const Quaternion parentRot = parent != nullptr ? parent->rotation() : quatIdentity();
        const Vector3 parentScale = parent != nullptr ? parent->lossyScale() : Vector3(1.0f);
        localRotation_ = glm::normalize(glm::inverse(parentRot) * worldRot);
        localScale_ = worldScale / parentScale;
        localPosition_ = parent != nullptr ? parent->inverseTransformPoint(worldPos) : worldPos;
    }
    changed();
    if (World::exists()) {
        World::current().hierarchyChanged();
    }
    // Compared last, so that script hooks run with links and pose already in place.
    const bool nowActive = gameObject().activeInHierarchy();
    if (wasActive != nowActive && gameObject().activeSelf()) {
        World::current().activationChanged(gameObject(), nowActive);
    }
}

bool Transform::refusesDestroy() const {
    Log::engineError("a Transform cannot be destroyed on its own; destroy \"" +
                     gameObject().name() + "\" instead");
    return true;
}

// Recursive rather than with a work list: bodies move their Transforms every frame, and
// hierarchies are shallow.
void Transform::changed() {
    // No early exit when already stale: hasChanged_ and version_ must record this change for the
    // descendants as well.
    worldDirty_ = true;
    hasChanged_ = true;
    ++version_;
    for (Transform* c : children_) {
        c->changed();
    }
}

void Transform::setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    changed();
}

void Transform::setLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    changed();
}

void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    changed();
}

// Fills the cache on a const call, recursing upward only as far as ancestors are stale.
const Matrix4x4& Transform::localToWorld() const {
    if (worldDirty_) {
        const Matrix4x4 local = trs(localPosition_, localRotation_, localScale_);
        world_ = parent_ != nullptr ? parent_->localToWorld() * local : local;
        worldDirty_ = false;
    }
    return world_;
}

Matrix4x4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

Vector3 Transform::position() const {
    return Vector3(localToWorld()[3]);
}

// Multiplies the local rotations, each ancestor on the left, instead of taking the rotation out of
// the matrix, where uneven scale would distort it.
Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_) {
        q = t->localRotation_ * q;
    }
    return glm::normalize(q);
}

// A per-axis product that ignores rotation, so it is only approximate where a rotated object sits
// under an unevenly scaled ancestor.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_) {
        s *= t->localScale_;
    }
    return s;
}

void Transform::setPosition(const Vector3& p) {
    localPosition_ = parent_ != nullptr ? parent_->inverseTransformPoint(p) : p;
    changed();
}

void Transform::setRotation(const Quaternion& q) {
    localRotation_ = parent_ != nullptr ? glm::normalize(glm::inverse(parent_->rotation()) * q)
                                        : glm::normalize(q);
    changed();
}

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (parent_ != nullptr) {
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
        localPosition_ = parent_->inverseTransformPoint(p);
    } else {
        localRotation_ = glm::normalize(q);
        localPosition_ = p;
    }
    // One walk of the subtree serves both values.
    changed();
}

Vector3 Transform::forward() const {
    return glm::normalize(rotation() * Vector3(0, 0, 1));
}
Vector3 Transform::up() const {
    return glm::normalize(rotation() * Vector3(0, 1, 0));
}
Vector3 Transform::right() const {
    return glm::normalize(rotation() * Vector3(1, 0, 0));
}

Vector3 Transform::transformPoint(const Vector3& p) const {
    return Vector3(localToWorld() * Vector4(p, 1.0f));
}

Vector3 Transform::inverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocal() * Vector4(p, 1.0f));
}

Vector3 Transform::transformDirection(const Vector3& d) const {
    return rotation() * d;
}

void Transform::rotate(float x, float y, float z) {
    setLocalRotation(localRotation_ * quatFromEuler({x, y, z}));
}

void Transform::translate(const Vector3& delta) {
    setPosition(position() + delta);
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 dir = target - position();
    // A target within 1e-6 units gives no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) {
        return;
    }
    const Vector3 f = glm::normalize(dir);
    Vector3 r = glm::cross(worldUp, f);
    // Looking along worldUp makes the cross product vanish. With the default up and a target
    // straight above, the fallback gives r = (-1, 0, 0) and u = (0, 0, 1).
    if (glm::dot(r, r) < 1e-12f) {
        r = glm::cross(Vector3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    // The columns are where x, y and z end up, matching right(), up() and forward().
    Matrix3x3 m(r, u, f);
    setRotation(glm::quat_cast(m));
}

}  // namespace engine

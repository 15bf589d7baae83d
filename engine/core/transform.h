#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// Position, rotation and scale of a game object within an ordered hierarchy.
class Transform : public Component {
    ENGINE_COMPONENT(Transform)
public:
    Transform* parent() const { return parent_; }
    // Keeps the world pose by default, as dragging an object in an editor would.
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t index) const;
    // A descendant by relative path "a/b"; null when absent (inactive objects included).
    Transform* find(std::string_view path) const;
    size_t siblingIndex() const;
    void setSiblingIndex(size_t index);
    Transform* root();
    bool isChildOf(const Transform* ancestor) const;

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void setLocalPosition(const Vector3& p);
    void setLocalRotation(const Quaternion& q);
    void setLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const Vector3& degrees) { setLocalRotation(quatFromEuler(degrees)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const Vector3& degrees) { setRotation(quatFromEuler(degrees)); }
    void setPositionAndRotation(const Vector3& p, const Quaternion& q);

    const Matrix4x4& localToWorld() const;
    Matrix4x4 worldToLocal() const;
    Vector3 forward() const;
    Vector3 up() const;
    Vector3 right() const;
    Vector3 transformPoint(const Vector3& p) const;
    Vector3 inverseTransformPoint(const Vector3& p) const;
    Vector3 transformDirection(const Vector3& d) const;

    // Rotates by Euler angles in degrees about the object's own axes.
    void rotate(float x, float y, float z);
    void translate(const Vector3& delta);
    void lookAt(const Vector3& target, const Vector3& worldUp = {0, 1, 0});

    // Set by any change to this transform or an ancestor; cleared by whoever reads it.
    bool hasChanged() const { return hasChanged_; }
    void setHasChanged(bool v) { hasChanged_ = v; }
    // Grows with every change to this transform or an ancestor, so each reader can tell on its
    // own whether anything moved since it last looked.
    uint64_t version() const { return version_; }

protected:
    bool refusesDestroy() const override;

private:
    friend class GameObject;
    friend class World;
    void changed();
    void detachFromParent();

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_ = quatIdentity();
    Vector3 localScale_{1.0f};
    mutable Matrix4x4 world_{1.0f};
    mutable bool worldDirty_ = true;
    bool hasChanged_ = true;
    uint64_t version_ = 0;
};

}  // namespace engine

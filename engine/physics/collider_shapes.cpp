/*
 * Turns a collider's fields and its object's scale into a Bullet shape, the shape's offset in the
 * object's unscaled frame, and a volume. buildShape picks the builder by kind. Each builder checks
 * its input before writing to the proxy, so a false return leaves the proxy as it was. Mesh and
 * terrain shapes read vertex, index and height arrays that stay in the proxy, which must therefore
 * outlive their use.
 */
#include "engine/physics/collider_shapes.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/mesh_collider.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/terrain_data.h"

namespace engine::physics_detail {
namespace {

constexpr float kPi = 3.14159265358979f;

btTransform at(const Vector3& p) {
    return btTransform(btQuaternion::getIdentity(), toBt(p));
}

bool buildBox(const BoxCollider& c, const Vector3& scale, ColliderProxy& out) {
    // Bullet takes half extents, which must not be negative, hence the abs. The centre keeps the
    // sign of the scale, so a mirrored object mirrors its offset. Size (1, 2, 1) at scale (2, 1,
    // -1) gives half extents (1, 1, 0.5) and volume 4.
    const Vector3 half = glm::abs(c.size * scale) * 0.5f;
    out.shape = std::make_unique<btBoxShape>(toBt(half));
    out.offset = at(c.center * scale);
    out.volume = 8.0f * half.x * half.y * half.z;
    return true;
}

bool buildSphere(const SphereCollider& c, const Vector3& scale, ColliderProxy& out) {
    const Vector3 s = glm::abs(scale);
    // A Bullet sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3,
    // 2) gives 1.5.
    const float r = std::abs(c.radius) * std::max({s.x, s.y, s.z});
    out.shape = std::make_unique<btSphereShape>(r);
    out.offset = at(c.center * scale);
    out.volume = 4.0f / 3.0f * kPi * r * r * r;
    return true;
}

bool buildCapsule(const CapsuleCollider& c, const Vector3& scale, ColliderProxy& out) {
    // 0, 1 and 2 stand for x, y and z; clamping also keeps s[axis] within the vector.
    const int axis = std::clamp(c.direction, 0, 2);
    const Vector3 s = glm::abs(scale);
    const float across = axis == 0   ? std::max(s.y, s.z)
                         : axis == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
    const float r = std::abs(c.radius) * across;
    // The collider's height includes both caps, Bullet's only the part between them. Radius 0.5
    // and height 2 at scale 1 leave a cylinder of 1; a height below the diameter leaves 0, which
    // is a sphere.
    const float cylinder = std::max(std::abs(c.height) * s[axis] - 2.0f * r, 0.0f);
    if (axis == 0) {
        out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    } else if (axis == 1) {
        out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    } else {
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    }
    out.offset = at(c.center * scale);
    out.volume = kPi * r * r * (cylinder + 4.0f / 3.0f * r);
    return true;
}

bool buildMesh(const MeshCollider& c, const Vector3& scale, ColliderProxy& out) {
    const Mesh* mesh = c.sharedMesh.get();
    if (mesh == nullptr || mesh->vertices.empty()) {
        return false;
    }
    std::vector<int> indices;
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        for (uint32_t i : mesh->triangles(s)) {
            // One index past the vertices rejects the whole mesh, since Bullet would read outside
            // the vertex array.
            if (i >= mesh->vertices.size()) {
                return false;
            }
            indices.push_back(static_cast<int>(i));
        }
    }
    // Drops a trailing incomplete triangle: 8 indices become 6.
    indices.resize(indices.size() / 3 * 3);
    if (indices.empty()) {
        return false;
    }
    out.vertices.clear();
    for (const Vector3& v : mesh->vertices) {
        out.vertices.insert(out.vertices.end(), {v.x, v.y, v.z});
    }
    out.indices = std::move(indices);
    // Bullet keeps these pointers and copies nothing, so the arrays belong to the proxy and must
    // not be resized while the shape is in use.
    out.mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(out.indices.size() / 3), out.indices.data(), 3 * sizeof(int),
        static_cast<int>(mesh->vertices.size()), out.vertices.data(), 3 * sizeof(float));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
    shape->setLocalScaling(toBt(scale));
    out.shape = std::move(shape);
    out.offset = btTransform::getIdentity();
    out.volume = 0.0f;
    return true;
}

bool buildTerrain(const TerrainCollider& c, ColliderProxy& out) {
    const TerrainData* data = c.terrainData.get();
    if (data == nullptr) {
        return false;
    }
    const int res = data->heightmapResolution();
    const Vector3& size = data->size();
    out.heights.resize(static_cast<size_t>(res) * static_cast<size_t>(res));
    float lo = 0.0f;
    float hi = 0.0f;
    for (int y = 0; y < res; ++y) {
        for (int x = 0; x < res; ++x) {
            const float h = data->getHeight(x, y);
            out.heights[static_cast<size_t>(y) * static_cast<size_t>(res) +
                        static_cast<size_t>(x)] = h;
            // The first sample sets both bounds, so terrain lying wholly above or below 0 does not
            // get 0 as a bound.
            lo = (x == 0 && y == 0) ? h : std::min(lo, h);
            hi = (x == 0 && y == 0) ? h : std::max(hi, h);
        }
    }
    auto shape =
        std::make_unique<btHeightfieldTerrainShape>(res, res, out.heights.data(), lo, hi, 1, false);
    // A row of res samples has res - 1 cells: 5 samples over a width of 100 are 25 apart. Heights
    // are used as they are, so y stays at 1.
    const float cell = static_cast<float>(res - 1);
    shape->setLocalScaling(btVector3(size.x / cell, 1.0f, size.z / cell));
    out.shape = std::move(shape);
    // Bullet centres a heightfield on its bounds; the terrain's corner sits at the object.
    out.offset = at({size.x * 0.5f, (lo + hi) * 0.5f, size.z * 0.5f});
    out.volume = 0.0f;
    return true;
}

}  // namespace

bool buildShape(const Collider& c, const Vector3& scale, ColliderProxy& out) {
    // The casts are unchecked, so kind() must name the collider's real class.
    switch (c.kind()) {
        case Collider::Kind::Box:
            return buildBox(static_cast<const BoxCollider&>(c), scale, out);
        case Collider::Kind::Sphere:
            return buildSphere(static_cast<const SphereCollider&>(c), scale, out);
        case Collider::Kind::Capsule:
            return buildCapsule(static_cast<const CapsuleCollider&>(c), scale, out);
        case Collider::Kind::Mesh:
            return buildMesh(static_cast<const MeshCollider&>(c), scale, out);
        case Collider::Kind::Terrain:
            return buildTerrain(static_cast<const TerrainCollider&>(c), out);
    }
    return false;
}

}  // namespace engine::physics_detail

#include "game/world/road_mesh.h"

#include <algorithm>
#include <vector>

#include "engine/render/mesh.h"
#include "game/world/hill_world.h"
#include "game/world/hill_world_terrain.h"
#include "game/world/road_curve.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Grows one mesh's streams and the index lists of its sub-meshes.
struct RibbonBuilder {
    std::shared_ptr<engine::Mesh> mesh = std::make_shared<engine::Mesh>("road");

    // The sizes are known up front: streams grown by doubling would hold up to twice the road.
    void reserve(size_t vertices) {
        mesh->vertices.reserve(vertices);
        mesh->normals.reserve(vertices);
        mesh->tangents.reserve(vertices);
        mesh->uv.reserve(vertices);
    }

    uint32_t vertex(const Vector3& p, const Vector3& n, const Vector3& tangent, const Vector2& uv) {
        mesh->vertices.push_back(p);
        mesh->normals.push_back(n);
        mesh->tangents.push_back(Vector4(tangent, -1.0f));
        mesh->uv.push_back(uv);
        return static_cast<uint32_t>(mesh->vertices.size() - 1);
    }

    // The strip between two rows of vertices (a and b across, ring i and ring i + 1), wound so
    // its front faces the side its normals point to: the engine's front faces have
    // cross(b - a, c - a) pointing away from the viewer.
    void strip(std::vector<uint32_t>& out, uint32_t a0, uint32_t b0, uint32_t a1, uint32_t b1) {
        const Vector3& pa0 = mesh->vertices[a0];
        const Vector3 facing = glm::cross(mesh->vertices[b0] - pa0, mesh->vertices[a1] - pa0);
        if (glm::dot(facing, mesh->normals[a0]) < 0.0f) {
            out.insert(out.end(), {a0, b0, a1, b0, b1, a1});
        } else {
            out.insert(out.end(), {a0, a1, b0, b0, a1, b1});
        }
    }
};

}  // namespace

std::shared_ptr<engine::Mesh> makeRoadMesh(const HillRoad& road, const RoadMeshSettings& s) {
    const std::vector<RoadStation> stations = sampleRoadCentreline(road.points, s.spacing);
    RibbonBuilder b;
    b.mesh->name = "road " + std::to_string(road.level);
    std::vector<uint32_t> surface;
    std::vector<uint32_t> kerbs;
    const float half = road.width * 0.5f;
    const Vector3 up(0.0f, 1.0f, 0.0f);
    // Per ring: asphalt left and right, then per side the kerb's inner, top-outer (twice, for a
    // hard edge) and bottom-outer corners.
    constexpr uint32_t kPerRing = 10;
    const size_t spans = stations.empty() ? 0 : stations.size() - 1;
    b.reserve(stations.size() * kPerRing);
    surface.reserve(spans * 6);
    kerbs.reserve(spans * 6 * (kPerRing / 2 - 1));
    const float length = stations.back().distance;
    for (size_t i = 0; i < stations.size(); ++i) {
        RoadStation st = stations[i];
        const float fromEnd = std::min(st.distance, length - st.distance);
        const float ease = std::clamp(fromEnd / std::max(s.endApron, 1e-3f), 0.0f, 1.0f);
        st.position.y -= (kRoadBedDepth - 0.01f) * (1.0f - ease * ease * (3.0f - 2.0f * ease));
        const Vector3 n = glm::normalize(glm::cross(st.forward, st.right));
        const float v = st.distance / s.textureTile;
        const float stripe = st.distance / s.stripeLength;
        b.vertex(st.position - st.right * half, n, st.right, {0.0f, v});
        b.vertex(st.position + st.right * half, n, st.right, {road.width / s.textureTile, v});
        for (const float side : {-1.0f, 1.0f}) {
            const Vector3 out = st.right * side;
            const Vector3 inner = st.position + out * half;
            const Vector3 top = inner + out * s.kerbWidth + up * s.kerbHeight;
            const Vector3 bottom = top - up * (s.kerbHeight + s.kerbDepth);
            const Vector3 topNormal = glm::normalize(glm::cross(st.forward, top - inner) * side);
            b.vertex(inner, topNormal, out, {0.0f, stripe});
            b.vertex(top, topNormal, out, {0.3f, stripe});
            b.vertex(top, out, -up, {0.3f, stripe});
            b.vertex(bottom, out, -up, {0.45f, stripe});
        }
        if (i == 0) {
            continue;
        }
        const uint32_t cur = static_cast<uint32_t>(i) * kPerRing;
        const uint32_t prev = cur - kPerRing;
        b.strip(surface, prev, prev + 1, cur, cur + 1);
        for (uint32_t k = 2; k < kPerRing; k += 2) {
            b.strip(kerbs, prev + k, prev + k + 1, cur + k, cur + k + 1);
        }
    }
    b.mesh->setSubMeshCount(2);
    if (b.mesh->vertices.size() > 65535) {
        b.mesh->setIndexFormat(engine::IndexFormat::UInt32);
    }
    b.mesh->setTriangles(std::move(surface), 0);
    b.mesh->setTriangles(std::move(kerbs), 1);
    b.mesh->recalculateBounds();
    return b.mesh;
}

}  // namespace game

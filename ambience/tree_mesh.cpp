/*
 * Builds a low-poly tree as a single mesh and offers it to scenes as a generator. The generator
 * checks the parameters and calls makeTreeMesh(), which lays out the trunk and two cones from
 * ring() points and passes each triangle to a Builder. The Builder settles the winding and appends
 * vertices to the mesh while gathering indices, which are handed to the mesh once at the end.
 */
#include "ambience/tree_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "engine/core/scene_document.h"

namespace ambience {
namespace {

// Vertices go straight into the referenced mesh, but the indices stay here until the caller passes
// them on. No vertex is shared between triangles, since each carries its own face's normal: 40
// triangles make 120 vertices.
struct Builder {
    engine::Mesh& mesh;
    std::vector<uint32_t> indices;

    // One flat-shaded triangle facing `outward`. The engine's front faces are those whose
    // cross(b - a, c - a) points away from the viewer, as with its built-in quads.
    void triangle(const engine::Vector3& a, engine::Vector3 b, engine::Vector3 c,
                  const engine::Vector3& outward, const engine::Color& color) {
        // Callers may pass corners in either order, as a wrong winding is swapped here. The
        // outward direction needs to be only roughly right, because just the sign of the dot
        // product counts.
        if (glm::dot(glm::cross(b - a, c - a), outward) > 0.0f) {
            std::swap(b, c);
        }
        // After the swap the cross product points inwards, so it is negated to get the outward
        // normal. The triangle must have an area, or there is no length to normalise by.
        const engine::Vector3 n = -glm::normalize(glm::cross(b - a, c - a));
        for (const engine::Vector3& p : {a, b, c}) {
            indices.push_back(static_cast<uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back(p);
            mesh.normals.push_back(n);
            mesh.colors.push_back({color.r, color.g, color.b, color.a});
            // The colour is stored per vertex, so one fixed texture point serves the whole tree.
            mesh.uv.push_back({0.5f, 0.5f});
        }
    }
};

// Away from the vertical axis, through the middle of a side.
engine::Vector3 sideways(const engine::Vector3& a, const engine::Vector3& b) {
    const engine::Vector3 m = (a + b) * 0.5f;
    return {m.x, 0.0f, m.z};
}

engine::Vector3 ring(int i, int sides, float radius, float y) {
    // Point 0 lies on +z. Index `sides` comes round to point 0 again, up to rounding, so callers
    // can use i + 1 without wrapping.
    const float a =
        2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
    return {radius * std::sin(a), y, radius * std::cos(a)};
}

void cone(Builder& b, float radius, float baseY, float tipY, const engine::Color& color) {
    constexpr int kSides = 7;
    const engine::Vector3 tip{0.0f, tipY, 0.0f};
    const engine::Vector3 centre{0.0f, baseY, 0.0f};
    for (int i = 0; i < kSides; ++i) {
        const engine::Vector3 p0 = ring(i, kSides, radius, baseY);
        const engine::Vector3 p1 = ring(i + 1, kSides, radius, baseY);
        b.triangle(p0, p1, tip, sideways(p0, p1), color);
        // The base is closed because it can be seen from below; with the sides this makes 14
        // triangles per cone.
        b.triangle(p1, p0, centre, {0.0f, -1.0f, 0.0f}, color);
    }
}

// A missing key gives the fallback, while a present but malformed one throws. Values after the
// third are ignored and alpha is 1.
engine::Color readColor(const nlohmann::json& p, const char* key, engine::Color fallback) {
    auto it = p.find(key);
    if (it == p.end()) {
        return fallback;
    }
    if (!it->is_array() || it->size() < 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !(*it)[2].is_number()) {
        throw std::runtime_error(std::string("mesh.tree: \"") + key +
                                 "\" must be a list of three numbers");
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), 1.0f};
}

}  // namespace

std::shared_ptr<engine::Mesh> makeTreeMesh(float height, engine::Color trunk, engine::Color crown) {
    auto mesh = std::make_shared<engine::Mesh>("tree");
    Builder b{*mesh, {}};
    // The floor keeps a zero or negative height from collapsing the triangles.
    const float h = std::max(height, 0.1f);
    constexpr int kTrunkSides = 6;
    // The trunk needs no top cap: it ends at 0.3 h, inside the lower cone, which starts at 0.22 h.
    // For h = 9 that is 2.7 and 1.98.
    const float trunkTop = 0.3f * h;
    const float trunkRadius = 0.05f * h;
    for (int i = 0; i < kTrunkSides; ++i) {
        const engine::Vector3 a = ring(i, kTrunkSides, trunkRadius, 0.0f);
        const engine::Vector3 c = ring(i + 1, kTrunkSides, trunkRadius, 0.0f);
        const engine::Vector3 a2 = ring(i, kTrunkSides, trunkRadius, trunkTop);
        const engine::Vector3 c2 = ring(i + 1, kTrunkSides, trunkRadius, trunkTop);
        b.triangle(a, c, c2, sideways(a, c), trunk);
        b.triangle(a, c2, a2, sideways(a, c), trunk);
    }
    // The upper cone is 15% brighter, with no clamp, so a crown component above about 0.87 goes
    // past 1.
    const engine::Color upper{crown.r * 1.15f, crown.g * 1.15f, crown.b * 1.15f, 1.0f};
    cone(b, 0.28f * h, 0.22f * h, 0.75f * h, crown);
    cone(b, 0.2f * h, 0.55f * h, h, upper);
    mesh->setTriangles(std::move(b.indices), 0);
    mesh->recalculateBounds();
    return mesh;
}

void registerTreeMeshGenerator() {
    // The second argument is unused: equal parameters give equal trees.
    engine::Generators::add("mesh.tree", [](const nlohmann::json& p, uint64_t) {
        auto height = p.find("height");
        if (height != p.end() && !height->is_number()) {
            throw std::runtime_error("mesh.tree: \"height\" must be a number");
        }
        const float h = height != p.end() ? height->get<float>() : 9.0f;
        return engine::GeneratedAsset{
            makeTreeMesh(h, readColor(p, "trunkColor", {0.36f, 0.25f, 0.16f, 1.0f}),
                         readColor(p, "crownColor", {0.16f, 0.36f, 0.17f, 1.0f})),
            typeid(engine::Mesh)};
    });
}

}  // namespace ambience

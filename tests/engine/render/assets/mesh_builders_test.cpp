/*
 * Checks the meshes made by the box, plane, quad, cylinder and sphere builders against the
 * conventions the rest of the engine relies on. A table of cases feeds one set of parameterised
 * tests, each of which builds its mesh afresh and looks at stream sizes, bounds, normals, winding
 * and tangents. The plain tests at the end pin down which way the flat shapes face and how the
 * sizes and segment counts turn into vertices and triangles.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/assets/mesh.h"

namespace engine {
namespace {

// The engine's camera follows Transform: looking along +z with +y up, +x is on the right of the
// screen. Seen from outside, a front face is counter-clockwise on screen, which (in glm's
// right-handed cross product) is cross(c - a, b - a) pointing towards the viewer.
Vector3 frontNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) this is (0, 1, 0) x (1, 0, 0) = (0, 0, -1),
    // towards a camera at -z. The result is not normalised; its length is twice the triangle's
    // area.
    return glm::cross(c - a, b - a);
}

// The mesh comes from a function, so it is built inside the running test and not while the table
// is set up. Extents are half sizes, as in Bounds.
struct Case {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    size_t triangles;
    Vector3 extents;
    bool closed;  // normals point away from the centre
};

class Builders : public ::testing::TestWithParam<Case> {};

TEST_P(Builders, StreamsAlignedAndIndicesInRange) {
    const auto m = GetParam().make();
    const size_t n = m->vertices.size();
    // An empty mesh would let the loops below pass without checking anything.
    ASSERT_GT(n, 0u);
    EXPECT_EQ(m->normals.size(), n);
    EXPECT_EQ(m->tangents.size(), n);
    EXPECT_EQ(m->uv.size(), n);
    ASSERT_EQ(m->subMeshCount(), 1);
    const auto& idx = m->triangles(0);
    ASSERT_EQ(idx.size() % 3, 0u);
    EXPECT_EQ(idx.size() / 3, GetParam().triangles);
    for (uint32_t i : idx) {
        ASSERT_LT(i, n);
    }
    EXPECT_EQ(m->indexFormat(), IndexFormat::UInt16);
}

TEST_P(Builders, BoundsCentredOnTheOrigin) {
    const auto m = GetParam().make();
    const Bounds& b = m->bounds();
    EXPECT_NEAR(glm::length(b.center), 0.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, GetParam().extents.x, 1e-4f);
    EXPECT_NEAR(b.extents.y, GetParam().extents.y, 1e-4f);
    EXPECT_NEAR(b.extents.z, GetParam().extents.z, 1e-4f);
}

TEST_P(Builders, UnitOutwardNormalsAndTangents) {
    const auto m = GetParam().make();
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        const Vector3 n = m->normals[i];
        const Vector3 t = Vector3(m->tangents[i]);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << i;
        EXPECT_NEAR(glm::length(t), 1.0f, 1e-4f) << i;
        EXPECT_NEAR(glm::dot(n, t), 0.0f, 1e-4f) << i;
        // For a quad facing -z with its tangent along +x, cross(normal, tangent) is -y while v
        // grows along +y, so w has to be -1.
        EXPECT_EQ(m->tangents[i].w, -1.0f) << i;
        if (GetParam().closed) {
            // Closed shapes are centred on the origin, so the position itself points outwards. On
            // a plane or quad it is perpendicular to the normal and the product would be 0.
            EXPECT_GT(glm::dot(n, m->vertices[i]), 0.0f) << "vertex " << i;
        }
    }
}

TEST_P(Builders, FrontFacesSeenFromOutside) {
    const auto m = GetParam().make();
    const auto& idx = m->triangles(0);
    for (size_t t = 0; t < idx.size(); t += 3) {
        const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        const Vector3 face = frontNormal(m->vertices[a], m->vertices[b], m->vertices[c]);
        // A triangle without area has no facing direction, so the sign test below would mean
        // nothing.
        ASSERT_GT(glm::length(face), 1e-9f) << "degenerate triangle " << t / 3;
        // The sum need not be normalised, as only the sign of the product matters.
        const Vector3 normals = m->normals[a] + m->normals[b] + m->normals[c];
        EXPECT_GT(glm::dot(face, normals), 0.0f) << "triangle " << t / 3;
    }
}

TEST_P(Builders, TangentsFollowUAndBitangentsV) {
    // bitangent = cross(normal, tangent.xyz) * tangent.w runs along +v.
    const auto m = GetParam().make();
    const auto& idx = m->triangles(0);
    int checked = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
        const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        const Vector3 e1 = m->vertices[b] - m->vertices[a], e2 = m->vertices[c] - m->vertices[a];
        const Vector2 d1 = m->uv[b] - m->uv[a], d2 = m->uv[c] - m->uv[a];
        // The edges satisfy e1 = d1.x * du + d1.y * dv and e2 = d2.x * du + d2.y * dv, which is
        // solved here for du and dv. A determinant near zero means the triangle has no area in uv
        // space, so it has no such directions and is skipped.
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::abs(det) < 1e-9f) {
            continue;
        }
        const Vector3 du = (e1 * d2.y - e2 * d1.y) / det;
        const Vector3 dv = (e2 * d1.x - e1 * d2.x) / det;
        for (uint32_t v : {a, b, c}) {
            const Vector4 tan = m->tangents[v];
            const Vector3 bitangent = glm::cross(m->normals[v], Vector3(tan)) * tan.w;
            // Only the sign is compared: on a curved surface the tangent at a vertex does not lie
            // in the flat triangle's plane.
            EXPECT_GT(glm::dot(Vector3(tan), du), 0.0f) << "triangle " << t / 3;
            EXPECT_GT(glm::dot(bitangent, dv), 0.0f) << "triangle " << t / 3;
        }
        ++checked;
    }
    // Fails if every triangle was skipped above.
    EXPECT_GT(checked, 0);
}

TEST_P(Builders, RecalculatedNormalsAgree) {
    const auto m = GetParam().make();
    Mesh copy(*m);
    // Works on a copy, so the builder's own normals remain for the comparison.
    copy.recalculateNormals();
    // recalculateNormals gives unused vertices a fixed up normal, which says nothing about the
    // builder, so they are left out.
    std::vector<bool> used(m->vertices.size(), false);
    for (uint32_t i : m->triangles(0)) {
        used[i] = true;
    }
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        if (!used[i]) {
            continue;  // the sphere's seam copies of its poles
        }
        // 0.5 allows about 60 degrees between unit normals, since averaged face normals stray from
        // the exact ones on coarse shapes.
        EXPECT_GT(glm::dot(copy.normals[i], m->normals[i]), 0.5f) << "vertex " << i;
    }
}

// The triangle counts follow from the arguments: a plane of 10 x 10 cells has 2 * 100 = 200, a
// cylinder has 4 per segment, so 4 * 24 = 96, and a sphere has 2 * 24 * (16 - 1) = 720. The last
// argument names each test after its case, so the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Meshes, Builders,
    ::testing::Values(
        Case{"box",
             [] {
                 return meshes::box({2, 4, 6});
             },
             12,
             {1, 2, 3},
             true},
        Case{"cube", [] { return meshes::box(); }, 12, {0.5f, 0.5f, 0.5f}, true},
        Case{"plane", [] { return meshes::plane(10, 10); }, 200, {5, 0, 5}, false},
        Case{"plane1", [] { return meshes::plane(2, 1); }, 2, {1, 0, 1}, false},
        Case{"quad", [] { return meshes::quad(2); }, 2, {1, 1, 0}, false},
        Case{"cylinder", [] { return meshes::cylinder(0.5f, 2, 24); }, 96, {0.5f, 1, 0.5f}, true},
        Case{"sphere", [] { return meshes::sphere(0.5f, 24, 16); }, 720, {0.5f, 0.5f, 0.5f}, true},
        Case{"coarseSphere", [] { return meshes::sphere(2, 4, 2); }, 8, {2, 2, 2}, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MeshBuilders, PlaneFacesUp) {
    const auto m = meshes::plane(4, 2);
    // Two cells along each side need 3 x 3 vertices.
    EXPECT_EQ(m->vertices.size(), 9u);
    for (const auto& n : m->normals) {
        EXPECT_EQ(n, Vector3(0, 1, 0));
    }
    for (const auto& v : m->vertices) {
        EXPECT_EQ(v.y, 0.0f);
    }
}

TEST(MeshBuilders, QuadFacesMinusZAndIsFrontFromACameraLookingAlongZ) {
    const auto m = meshes::quad(1);
    ASSERT_EQ(m->vertices.size(), 4u);
    for (const auto& n : m->normals) {
        EXPECT_EQ(n, Vector3(0, 0, -1));
    }
    for (const auto& v : m->vertices) {
        EXPECT_EQ(v.z, 0.0f);
    }
    // A camera at -z looking along +z with +y up has +x on its right: screen = (x, y). Front
    // faces are counter-clockwise there, i.e. positive signed area.
    const auto& idx = m->triangles(0);
    ASSERT_EQ(idx.size(), 6u);
    for (size_t t = 0; t < idx.size(); t += 3) {
        const Vector3 a = m->vertices[idx[t]], b = m->vertices[idx[t + 1]],
                      c = m->vertices[idx[t + 2]];
        // Twice the signed area in screen space; the sign turns negative when two corners are
        // swapped.
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        EXPECT_GT(area, 0.0f) << "triangle " << t / 3;
    }
    // uv (0, 0) bottom-left and (1, 1) top-right as that camera sees it.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m->uv[i].x, m->vertices[i].x > 0 ? 1.0f : 0.0f);
        EXPECT_EQ(m->uv[i].y, m->vertices[i].y > 0 ? 1.0f : 0.0f);
    }
}

TEST(MeshBuilders, CylinderAndSphereSizes) {
    const auto c = meshes::cylinder(1, 3, 8);
    EXPECT_EQ(c->triangles(0).size() / 3, 32u);
    EXPECT_NEAR(c->bounds().extents.y, 1.5f, 1e-5f);
    const auto s = meshes::sphere(3, 8, 6);
    // The rings at the poles have one triangle per segment and the other four have two: 8 + 8 + 4
    // * 16 = 80.
    EXPECT_EQ(s->triangles(0).size() / 3, 2u * 8u * 5u);
    for (const auto& v : s->vertices) {
        EXPECT_NEAR(glm::length(v), 3.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace engine

#include <algorithm>
#include <cmath>

#include "engine/render/assets/mesh.h"

// Primitive meshes. Every face is built from an outward normal n, a screen-up direction v along
// which the uv's v grows, and the screen-right direction u = cross(n, v) along which the uv's u
// grows (as a viewer outside sees it: the camera convention puts +x on the right when looking
// along +z with +y up). Triangles appear counter-clockwise to that viewer (see mesh.cpp), and
// tangents are (u, -1): bitangent = cross(normal, tangent.xyz) * tangent.w = v.
namespace engine::meshes {
namespace {

constexpr float kPi = 3.14159265358979323846f;

struct Builder {
    std::shared_ptr<Mesh> mesh;
    std::vector<uint32_t> indices;

    explicit Builder(const char* name) : mesh(std::make_shared<Mesh>(name)) {}

    uint32_t vertex(const Vector3& p, const Vector3& n, const Vector3& tangent, const Vector2& t) {
        mesh->vertices.push_back(p);
        mesh->normals.push_back(n);
        mesh->tangents.push_back(Vector4(tangent, -1.0f));
        mesh->uv.push_back(t);
        return static_cast<uint32_t>(mesh->vertices.size() - 1);
    }
    // A quad whose corners are, as seen from outside, bottom-left, bottom-right, top-right and
    // top-left.
    void quad(uint32_t bl, uint32_t br, uint32_t tr, uint32_t tl) {
        indices.insert(indices.end(), {bl, br, tr, bl, tr, tl});
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }

    std::shared_ptr<Mesh> finish() {
        const bool big = mesh->vertices.size() > 65536;
        if (big) {
            mesh->setIndexFormat(IndexFormat::UInt32);
        }
        mesh->setTriangles(std::move(indices), 0);
        mesh->recalculateBounds();
        return mesh;
    }
};

}  // namespace

std::shared_ptr<Mesh> box(const Vector3& size) {
    Builder b("box");
    const Vector3 h = size * 0.5f;
    struct Face {
        Vector3 n, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}},   {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        const Vector3 u = glm::cross(f.n, f.v);
        auto corner = [&](float su, float sv, Vector2 t) {
            return b.vertex((f.n + u * su + f.v * sv) * h, f.n, u, t);
        };
        const uint32_t bl = corner(-1, -1, {0, 0});
        const uint32_t br = corner(1, -1, {1, 0});
        const uint32_t tr = corner(1, 1, {1, 1});
        const uint32_t tl = corner(-1, 1, {0, 1});
        b.quad(bl, br, tr, tl);
    }
    return b.finish();
}

std::shared_ptr<Mesh> plane(float size, int segments) {
    Builder b("plane");
    const int s = std::max(segments, 1);
    const Vector3 n{0, 1, 0}, v{0, 0, 1}, u = glm::cross(n, v);  // u = +x
    for (int j = 0; j <= s; ++j) {
        for (int i = 0; i <= s; ++i) {
            const float fu = static_cast<float>(i) / static_cast<float>(s);
            const float fv = static_cast<float>(j) / static_cast<float>(s);
            b.vertex(u * ((fu - 0.5f) * size) + v * ((fv - 0.5f) * size), n, u, {fu, fv});
        }
    }
    const auto at = [s](int i, int j) { return static_cast<uint32_t>(j * (s + 1) + i); };
    for (int j = 0; j < s; ++j) {
        for (int i = 0; i < s; ++i) {
            b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return b.finish();
}

std::shared_ptr<Mesh> quad(float size) {
    Builder b("quad");
    const Vector3 n{0, 0, -1}, v{0, 1, 0}, u = glm::cross(n, v);  // u = +x
    const float h = size * 0.5f;
    const uint32_t bl = b.vertex((-u - v) * h, n, u, {0, 0});
    const uint32_t br = b.vertex((u - v) * h, n, u, {1, 0});
    const uint32_t tr = b.vertex((u + v) * h, n, u, {1, 1});
    const uint32_t tl = b.vertex((-u + v) * h, n, u, {0, 1});
    b.quad(bl, br, tr, tl);
    return b.finish();
}

std::shared_ptr<Mesh> cylinder(float radius, float height, int segments) {
    Builder b("cylinder");
    const int s = std::max(segments, 3);
    const float h = height * 0.5f;
    // Side: the angle grows with u, so cross(n, +y) is the direction of growing angle.
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i <= s; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(s);
            const Vector3 n{std::cos(a), 0.0f, std::sin(a)};
            const Vector3 u = glm::cross(n, Vector3(0, 1, 0));
            b.vertex(n * radius + Vector3(0, row == 0 ? -h : h, 0), n, u,
                     {static_cast<float>(i) / static_cast<float>(s), static_cast<float>(row)});
        }
    }
    for (int i = 0; i < s; ++i) {
        const uint32_t bl = static_cast<uint32_t>(i), br = bl + 1;
        const uint32_t tl = static_cast<uint32_t>(s + 1 + i), tr = tl + 1;
        b.quad(bl, br, tr, tl);
    }
    // Caps: planar uvs; the top seen from above has +x right and +z up, the bottom seen from
    // below +x right and -z up.
    for (int cap = 0; cap < 2; ++cap) {
        const bool top = cap == 0;
        const Vector3 n{0, top ? 1.0f : -1.0f, 0};
        const Vector3 v{0, 0, top ? 1.0f : -1.0f};
        const Vector3 u = glm::cross(n, v);  // +x for both
        const Vector3 c{0, top ? h : -h, 0};
        const uint32_t centre = b.vertex(c, n, u, {0.5f, 0.5f});
        const uint32_t first = centre + 1;
        for (int i = 0; i <= s; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(s);
            const Vector3 d{std::cos(a), 0.0f, std::sin(a)};
            b.vertex(c + d * radius, n, u,
                     {0.5f + 0.5f * glm::dot(d, u), 0.5f + 0.5f * glm::dot(d, v)});
        }
        for (int i = 0; i < s; ++i) {
            const uint32_t p0 = first + static_cast<uint32_t>(i), p1 = p0 + 1;
            // Growing angle runs counter-clockwise seen from above, clockwise from below.
            if (top) {
                b.triangle(centre, p0, p1);
            } else {
                b.triangle(centre, p1, p0);
            }
        }
    }
    return b.finish();
}

std::shared_ptr<Mesh> sphere(float radius, int segments, int rings) {
    Builder b("sphere");
    const int s = std::max(segments, 3);
    const int r = std::max(rings, 2);
    // Rows from the south pole (j = 0) to the north pole (j = r); the angle grows with u.
    for (int j = 0; j <= r; ++j) {
        const float polar = kPi * static_cast<float>(j) / static_cast<float>(r);
        const float y = -std::cos(polar);
        const float ring = std::sin(polar);
        for (int i = 0; i <= s; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(s);
            Vector3 n{ring * std::cos(a), y, ring * std::sin(a)};
            if (j == 0 || j == r) {
                n = {0, y, 0};
            }
            const Vector3 u{-std::sin(a), 0.0f, std::cos(a)};
            b.vertex(n * radius, n, u,
                     {static_cast<float>(i) / static_cast<float>(s),
                      static_cast<float>(j) / static_cast<float>(r)});
        }
    }
    const auto at = [s](int i, int j) { return static_cast<uint32_t>(j * (s + 1) + i); };
    for (int j = 0; j < r; ++j) {
        for (int i = 0; i < s; ++i) {
            const uint32_t bl = at(i, j), br = at(i + 1, j), tr = at(i + 1, j + 1),
                           tl = at(i, j + 1);
            // The pole rows' quads are triangles: skip the side that collapses to the pole.
            if (j != 0) {
                b.triangle(bl, br, tr);
            }
            if (j != r - 1) {
                b.triangle(bl, tr, tl);
            }
        }
    }
    return b.finish();
}

}  // namespace engine::meshes

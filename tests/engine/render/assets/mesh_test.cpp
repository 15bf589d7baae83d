/*
 * Checks the mesh container: its sub-meshes and index ranges, bounds, index width, recalculated
 * normals, the combining of several meshes into one, and the upload to a graphics device. Small
 * hand-made meshes serve as input, so expected vertices and indices can be worked out by hand. The
 * upload tests put a counting device in place for the length of a scope, then ask the mesh for its
 * GPU handle and compare what the device was given and how many copies were created and destroyed.
 * A mesh uploads when its handle is asked for and again only after a change.
 */
#include <gtest/gtest.h>

#include "engine/render/assets/mesh.h"
#include "test_support.h"

namespace engine {
namespace {

using test::CountingDevice;
using test::DeviceScope;

// Compares with a tolerance, for positions and directions that went through matrix or normalising
// arithmetic. Values that are only copied are compared exactly in the tests.
void expectVec(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// One triangle in the x-y plane, with every stream, for combining.
std::shared_ptr<Mesh> triangle(const std::string& name, bool allStreams = true) {
    // The winding makes -z the front side, in line with the normals given below. Without
    // allStreams only positions and indices are set, which the tests for missing streams and for
    // recalculated normals need.
    auto m = std::make_shared<Mesh>(name);
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    if (allStreams) {
        m->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        m->tangents = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
        m->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        m->uv = {{0, 0}, {1, 0}, {0, 1}};
        m->uv2 = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    }
    // No sub-mesh count is set first: setTriangles adds the sub-mesh it is given.
    m->setTriangles({0, 1, 2}, 0);
    return m;
}

// Four vertices, two sub-meshes of one triangle each.
std::shared_ptr<Mesh> twoSubMeshes() {
    auto m = std::make_shared<Mesh>("two");
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    m->setSubMeshCount(2);
    m->setTriangles({0, 1, 2}, 0);
    m->setTriangles({1, 3, 2}, 1);
    return m;
}

TEST(Mesh, SubMeshesAndIndexRanges) {
    auto m = twoSubMeshes();
    EXPECT_EQ(m->subMeshCount(), 2);
    EXPECT_EQ(m->triangles(1), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(m->indexCount(), 6u);
    EXPECT_EQ(m->indexStart(0), 0u);
    EXPECT_EQ(m->indexStart(1), 3u);
    // Reading a sub-mesh that does not exist gives an empty list and adds nothing.
    EXPECT_TRUE(m->triangles(5).empty());
    m->setTriangles({0, 1, 3}, 3);  // grows to four sub-meshes
    EXPECT_EQ(m->subMeshCount(), 4);
    // Sub-mesh 2 was added empty on the way to 3, so sub-mesh 3 starts right after the first six
    // indices.
    EXPECT_EQ(m->indexStart(3), 6u);
    EXPECT_EQ(m->indexCount(), 9u);
    m->setSubMeshCount(1);
    // Shrinking drops the indices of the removed sub-meshes; only the first triangle is left.
    EXPECT_EQ(m->indexCount(), 3u);
}

TEST(Mesh, BoundsFollowTriangles) {
    auto m = triangle("t");
    expectVec(m->bounds().min(), {0, 0, 0});
    expectVec(m->bounds().max(), {1, 1, 0});
    m->vertices[1] = {4, -2, 1};
    // Writing to the public vertex array does not tell the mesh anything, so the bounds have to be
    // recalculated by hand.
    m->recalculateBounds();
    expectVec(m->bounds().min(), {0, -2, 0});
    expectVec(m->bounds().max(), {4, 1, 1});
    m->clear();
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_EQ(m->subMeshCount(), 0);
    // A cleared mesh has bounds of zero size.
    expectVec(m->bounds().extents, {0, 0, 0});
}

TEST(Mesh, SixteenBitIndicesRefusedPastTheirRange) {
    Log::clearCapture();
    Mesh m("big");
    // The vertex count alone does not widen the format; it stays at 16 bits until an index needs
    // more.
    m.vertices.resize(70000);
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt16);
    m.setTriangles({0, 1, 69999}, 0);
    // Indices past 65535 switch to 32 bits rather than being cut.
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt32);
    EXPECT_FALSE(m.setIndexFormat(IndexFormat::UInt16));
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt32);
    EXPECT_TRUE(Log::contains("16-bit indices refused"));
    // 65535 is the largest value 16 bits can hold, so the same request is now accepted.
    m.setTriangles({0, 1, 65535}, 0);
    EXPECT_TRUE(m.setIndexFormat(IndexFormat::UInt16));
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt16);
    EXPECT_TRUE(m.setIndexFormat(IndexFormat::UInt32));
}

TEST(Mesh, RecalculateNormalsFacesTheFrontSide) {
    // A triangle counter-clockwise on screen for a camera at -z looking along +z (+x to the
    // right, +y up) faces that camera: its normal is -z.
    auto m = triangle("t", false);
    m->recalculateNormals();
    ASSERT_EQ(m->normals.size(), 3u);
    for (const auto& n : m->normals) {
        expectVec(n, {0, 0, -1});
    }
    // A vertex no triangle uses gets up.
    m->vertices.push_back({5, 5, 5});
    m->recalculateNormals();
    expectVec(m->normals[3], {0, 1, 0});
}

TEST(Mesh, CopyIsIndependent) {
    auto a = twoSubMeshes();
    Mesh b(*a);
    EXPECT_EQ(b.vertices, a->vertices);
    EXPECT_EQ(b.triangles(1), a->triangles(1));
    b.vertices[0] = {9, 9, 9};
    EXPECT_EQ(a->vertices[0], Vector3(0, 0, 0));
}

// ---- combineMeshes ----

TEST(CombineMeshes, VerticesPerInstanceInInstanceOrder) {
    auto t = triangle("t");
    Mesh out("out");
    // Each instance moves along a different axis, so a changed order or a matrix applied to the
    // wrong instance would show.
    const std::vector<CombineInstance> in{
        {t, 0, trs({10, 0, 0}, quatIdentity(), {1, 1, 1})},
        {t, 0, trs({0, 20, 0}, quatIdentity(), {1, 1, 1})},
        {t, 0, trs({0, 0, 30}, quatIdentity(), {1, 1, 1})},
    };
    ASSERT_TRUE(out.combineMeshes(in));
    ASSERT_EQ(out.vertices.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        const Vector3 offset = i == 0   ? Vector3(10, 0, 0)
                               : i == 1 ? Vector3(0, 20, 0)
                                        : Vector3(0, 0, 30);
        for (int v = 0; v < 3; ++v) {
            expectVec(out.vertices[static_cast<size_t>(i * 3 + v)],
                      t->vertices[static_cast<size_t>(v)] + offset);
        }
    }
    // Colours and uvs follow their vertices.
    EXPECT_EQ(out.colors[4], t->colors[1]);
    EXPECT_EQ(out.uv[8], t->uv[2]);
    expectVec(out.bounds().min(), {0, 0, 0});
    // The first copy reaches x = 10 + 1, the second y = 20 + 1 and the third z = 30.
    expectVec(out.bounds().max(), {11, 21, 30});
}

TEST(CombineMeshes, MergedIntoOneSubMesh) {
    auto t = triangle("t");
    Mesh out;
    ASSERT_TRUE(out.combineMeshes({{t, 0, Matrix4x4(1)}, {t, 0, Matrix4x4(1)}}, true));
    EXPECT_EQ(out.subMeshCount(), 1);
    // The second instance's indices are raised by the three vertices already in place, so 0, 1, 2
    // becomes 3, 4, 5.
    EXPECT_EQ(out.triangles(0), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(CombineMeshes, OneSubMeshPerInstance) {
    auto t = triangle("t");
    auto two = twoSubMeshes();
    Mesh out;
    // The second instance takes sub-mesh 1 of a four-vertex mesh: all its vertices come along.
    ASSERT_TRUE(out.combineMeshes(
        {{t, 0, Matrix4x4(1)}, {two, 1, Matrix4x4(1)}, {t, 0, Matrix4x4(1)}}, false));
    EXPECT_EQ(out.vertices.size(), 10u);
    ASSERT_EQ(out.subMeshCount(), 3);
    EXPECT_EQ(out.triangles(0), (std::vector<uint32_t>{0, 1, 2}));
    // Sub-mesh 1 holds 1, 3, 2 and its vertices start at 3, which gives 4, 6, 5. The third
    // instance starts at 3 + 4 = 7, after all four vertices of the second.
    EXPECT_EQ(out.triangles(1), (std::vector<uint32_t>{4, 6, 5}));
    EXPECT_EQ(out.triangles(2), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(out.indexStart(2), 6u);
}

TEST(CombineMeshes, WithoutMatricesKeepsPositions) {
    auto t = triangle("t");
    Mesh out;
    // Moves, turns and scales at once, so a matrix applied by mistake would change positions,
    // normals and tangents. The final false in the call turns the matrices off, and the values
    // must then be copied exactly.
    const Matrix4x4 far = trs({100, 0, 0}, quatAngleAxis(90, {0, 1, 0}), {3, 3, 3});
    ASSERT_TRUE(out.combineMeshes({{t, 0, far}, {t, 0, far}}, true, false));
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(out.vertices[i], t->vertices[i % 3]);
        EXPECT_EQ(out.normals[i], t->normals[i % 3]);
        EXPECT_EQ(out.tangents[i], t->tangents[i % 3]);
    }
}

TEST(CombineMeshes, NormalsByInverseTransposeTangentsKeepW) {
    auto m = std::make_shared<Mesh>("slanted");
    m->vertices = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    const float r = std::sqrt(0.5f);
    m->normals = {{r, -r, 0}, {r, -r, 0}, {r, -r, 0}};  // perpendicular to the x = y plane
    m->tangents = {{r, r, 0, -1}, {r, r, 0, -1}, {r, r, 0, 1}};
    // The last tangent has the opposite w, which shows that the sign is carried over vertex by
    // vertex.
    m->setTriangles({0, 1, 2}, 0);
    Mesh out;
    // Scaling x by 2 tells the two ways of transforming a normal apart. The plain matrix turns (1,
    // -1, 0) into (2, -1, 0), which is not perpendicular to the stretched edge (2, 1, 0): the
    // product is 3. The inverse transpose gives (0.5, -1, 0), and the product is 0.
    const Matrix4x4 stretch = trs({0, 5, 0}, quatIdentity(), {2, 1, 1});
    ASSERT_TRUE(out.combineMeshes({{m, 0, stretch}}));
    // (1, 1, 0) is stretched to (2, 1, 0) and then moved up by 5.
    expectVec(out.vertices[1], {2, 6, 0});
    // The plane through (0,0,0), (2,1,0), (0,0,1) has normal ∝ (1, -2, 0).
    const Vector3 n = glm::normalize(Vector3(1, -2, 0));
    for (const auto& v : out.normals) {
        expectVec(v, n);
        EXPECT_NEAR(glm::dot(v, out.vertices[1] - out.vertices[0]), 0.0f, 1e-5f);
    }
    // Tangents lie in the surface, so they take the matrix itself without its translation: (1, 1,
    // 0) becomes (2, 1, 0), then unit length.
    const Vector3 t = glm::normalize(Vector3(2, 1, 0));
    for (size_t i = 0; i < 3; ++i) {
        expectVec(Vector3(out.tangents[i]), t);
        EXPECT_EQ(out.tangents[i].w, m->tangents[i].w);
    }
}

TEST(CombineMeshes, MissingStreamsAreFilledWithDefaults) {
    auto full = triangle("full");
    auto bare = triangle("bare", false);
    Mesh out;
    // The bare mesh comes first, so its part of each stream must be filled in although only a
    // later instance has that stream.
    ASSERT_TRUE(out.combineMeshes({{bare, 0, Matrix4x4(1)}, {full, 0, Matrix4x4(1)}}));
    ASSERT_EQ(out.vertices.size(), 6u);
    ASSERT_EQ(out.normals.size(), 6u);
    ASSERT_EQ(out.tangents.size(), 6u);
    ASSERT_EQ(out.colors.size(), 6u);
    ASSERT_EQ(out.uv.size(), 6u);
    ASSERT_EQ(out.uv2.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        // The defaults are an up normal, a tangent along +x with w = 1, white, and uvs of zero.
        EXPECT_EQ(out.normals[i], Vector3(0, 1, 0));
        EXPECT_EQ(out.tangents[i], Vector4(1, 0, 0, 1));
        EXPECT_EQ(out.colors[i], Vector4(1, 1, 1, 1));
        EXPECT_EQ(out.uv[i], Vector2(0, 0));
        EXPECT_EQ(out.uv2[i], Vector2(0, 0));
        EXPECT_EQ(out.colors[i + 3], full->colors[i]);
        EXPECT_EQ(out.uv2[i + 3], full->uv2[i]);
    }
    // No instance has a stream: it stays absent.
    Mesh bareOut;
    ASSERT_TRUE(bareOut.combineMeshes({{bare, 0, Matrix4x4(1)}, {bare, 0, Matrix4x4(1)}}));
    EXPECT_TRUE(bareOut.normals.empty());
    EXPECT_TRUE(bareOut.colors.empty());
}

TEST(CombineMeshes, RefusesMissingMeshOrSubMeshLeavingTheMeshAlone) {
    auto t = triangle("t");
    Mesh out("out");
    // The target starts with contents of its own, so a combine that fails halfway would leave a
    // visible trace.
    out.vertices = {{7, 7, 7}};
    out.setTriangles({0, 0, 0}, 0);
    Log::clearCapture();
    // The bad instance is the second one: every instance has to be checked before the first is
    // written.
    EXPECT_FALSE(out.combineMeshes({{t, 0, Matrix4x4(1)}, {nullptr, 0, Matrix4x4(1)}}));
    EXPECT_TRUE(Log::contains("instance 1 has no mesh"));
    EXPECT_FALSE(out.combineMeshes({{t, 1, Matrix4x4(1)}}));
    EXPECT_TRUE(Log::contains("has no sub-mesh 1"));
    // A negative sub-mesh number is refused just like one past the end.
    EXPECT_FALSE(out.combineMeshes({{t, -1, Matrix4x4(1)}}));
    ASSERT_EQ(out.vertices.size(), 1u);
    EXPECT_EQ(out.vertices[0], Vector3(7, 7, 7));
    EXPECT_EQ(out.triangles(0), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(CombineMeshes, SwitchesTo32BitPast65535Vertices) {
    auto grid = meshes::plane(1.0f, 200);  // 201 x 201 = 40401 vertices
    ASSERT_EQ(grid->vertices.size(), 40401u);
    EXPECT_EQ(grid->indexFormat(), IndexFormat::UInt16);
    Mesh one;
    ASSERT_TRUE(one.combineMeshes({{grid, 0, Matrix4x4(1)}}));
    // 40401 vertices need indices up to 40400, which fit in 16 bits.
    EXPECT_EQ(one.indexFormat(), IndexFormat::UInt16);
    Mesh two;
    ASSERT_TRUE(two.combineMeshes({{grid, 0, Matrix4x4(1)}, {grid, 0, Matrix4x4(1)}}));
    EXPECT_EQ(two.vertices.size(), 80802u);
    EXPECT_EQ(two.indexFormat(), IndexFormat::UInt32);
    const auto& tri = two.triangles(0);
    // The last vertex of the second grid is 40401 + 40400 = 80801. Cut to 16 bits it would have
    // become 15265, so this shows that the offset was added at full width.
    EXPECT_EQ(*std::max_element(tri.begin(), tri.end()), 80801u);
    EXPECT_FALSE(two.setIndexFormat(IndexFormat::UInt16));

    CountingDevice device;
    DeviceScope scope(&device);
    // Asking for the handle triggers the upload, which must carry the wide format and the uncut
    // indices to the device.
    ASSERT_NE(two.gpuHandle(), 0u);
    EXPECT_EQ(device.lastIndexFormat, IndexFormat::UInt32);
    EXPECT_EQ(device.lastIndexCount, tri.size());
    EXPECT_EQ(device.lastIndices.back(), tri.back());
    EXPECT_EQ(device.lastVertexCount, 80802u);
}

// Indices are held at 16 bits wherever they fit, whatever width the device is sent.
TEST(Mesh, IndicesAreHeldAtTheWidthTheirValuesNeed) {
    CountingDevice device;
    DeviceScope scope(&device);
    Mesh m("mixed");
    // The positions do not matter here; the vertices only have to be numerous enough for the large
    // indices below.
    m.vertices.assign(70000, Vector3(0.0f));
    m.setSubMeshCount(2);
    m.setTriangles({0, 1, 2}, 0);
    // indexBytes measures what the mesh itself holds: three indices at two bytes, 6 bytes.
    EXPECT_EQ(m.indexBytes(), 3 * sizeof(uint16_t));
    ASSERT_TRUE(m.setIndexFormat(IndexFormat::UInt32));
    ASSERT_NE(m.gpuHandle(), 0u);
    // The device gets 32-bit indices as asked, though the mesh still holds them at 16 bits.
    EXPECT_EQ(device.lastIndexFormat, IndexFormat::UInt32);
    EXPECT_EQ(device.lastIndices, (std::vector<uint32_t>{0, 1, 2}));

    // A sub-mesh past the 16-bit range goes 32-bit alone; both read and upload as given.
    m.setTriangles({69999, 65536, 3}, 1);
    // Width is chosen per sub-mesh: 3 * 2 + 3 * 4 = 18 bytes.
    EXPECT_EQ(m.indexBytes(), 3 * sizeof(uint16_t) + 3 * sizeof(uint32_t));
    EXPECT_EQ(m.triangles(1), (std::vector<uint32_t>{69999, 65536, 3}));
    ASSERT_NE(m.gpuHandle(), 0u);
    EXPECT_EQ(device.lastIndices, (std::vector<uint32_t>{0, 1, 2, 69999, 65536, 3}));
    m.setTriangles({4, 5, 6}, 1);
    // The large indices were replaced in the line above, so 16 bits can be chosen again and both
    // sub-meshes are narrow: 12 bytes.
    ASSERT_TRUE(m.setIndexFormat(IndexFormat::UInt16));
    EXPECT_EQ(m.indexBytes(), 6 * sizeof(uint16_t));
    ASSERT_NE(m.gpuHandle(), 0u);
    EXPECT_EQ(device.lastIndexFormat, IndexFormat::UInt16);
    EXPECT_EQ(device.lastIndices, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6}));

    // Combined meshes too: 16 bits up to 65536 vertices.
    auto grid = meshes::plane(1.0f, 200);  // 40401 vertices
    Mesh one, two;
    ASSERT_TRUE(one.combineMeshes({{grid, 0, Matrix4x4(1)}}));
    EXPECT_EQ(one.indexBytes(), grid->indexCount() * sizeof(uint16_t));
    ASSERT_TRUE(two.combineMeshes({{grid, 0, Matrix4x4(1)}, {grid, 0, Matrix4x4(1)}}));
    // The two grids are merged into a single sub-mesh, so its large indices widen all of it,
    // including those of the first grid that would fit in 16 bits.
    EXPECT_EQ(two.indexBytes(), 2 * grid->indexCount() * sizeof(uint32_t));
}

TEST(CombineMeshes, BySubMeshSpansCopiesOnlyTheUsedRange) {
    auto two = twoSubMeshes();  // sub-mesh 0 uses 0..2, sub-mesh 1 uses 1..3
    two->uv2 = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    auto empty = twoSubMeshes();
    empty->setSubMeshCount(3);  // sub-mesh 2 has no triangles
    Mesh out;
    ASSERT_TRUE(out.combineMeshes(
        {{two, 1, Matrix4x4(1)}, {empty, 2, Matrix4x4(1)}, {two, 0, Matrix4x4(1)}}, true, false,
        CombineLayout::SubMeshSpans));
    // Three vertices come from each of the two used ranges, while the sub-mesh without triangles
    // adds none.
    ASSERT_EQ(out.vertices.size(), 6u);
    EXPECT_EQ(out.vertices[0], two->vertices[1]);
    EXPECT_EQ(out.vertices[2], two->vertices[3]);
    EXPECT_EQ(out.vertices[3], two->vertices[0]);
    EXPECT_EQ(out.uv2[1], Vector2(2, 2));
    // Indices are shifted back by the start of their range and then up by the vertices already
    // written: 1, 3, 2 becomes 0, 2, 1 (minus 1, plus 0), and 0, 1, 2 becomes 3, 4, 5 (minus 0,
    // plus 3).
    EXPECT_EQ(out.triangles(0), (std::vector<uint32_t>{0, 2, 1, 3, 4, 5}));

    // An index past the vertices is refused rather than read.
    auto broken = std::make_shared<Mesh>("broken");
    broken->vertices = {{0, 0, 0}, {1, 0, 0}};
    // setTriangles takes index 2 although only vertices 0 and 1 exist; the combine is where it is
    // caught.
    broken->setTriangles({0, 1, 2}, 0);
    // The error is expected, so it is kept out of the test output. The switch is shared by later
    // tests and has to be turned back on; a failed EXPECT does not leave the test, so that line is
    // still reached.
    Log::setStderrEnabled(false);
    EXPECT_FALSE(
        out.combineMeshes({{broken, 0, Matrix4x4(1)}}, true, false, CombineLayout::SubMeshSpans));
    Log::setStderrEnabled(true);
    // The refused combine leaves the earlier result in place.
    EXPECT_EQ(out.vertices.size(), 6u);
}

TEST(CombineMeshes, CanCombineIntoOneOfItsInstances) {
    auto t = triangle("t");
    // The target is also both sources, so the combine has to finish reading the instances before
    // it replaces the target's arrays. Otherwise the second instance would see a mesh that had
    // already changed.
    ASSERT_TRUE(t->combineMeshes({{t, 0, Matrix4x4(1)}, {t, 0, Matrix4x4(1)}}));
    EXPECT_EQ(t->vertices.size(), 6u);
    EXPECT_EQ(t->triangles(0), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

// ---- upload ----

TEST(MeshUploadTest, UploadsOnceAndAgainAfterChanges) {
    CountingDevice device;
    // The device is declared before the scope that points to it, so it is destroyed after it.
    DeviceScope scope(&device);
    auto m = twoSubMeshes();
    const GpuHandle first = m->gpuHandle();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(device.meshesCreated, 1);
    EXPECT_EQ(device.lastIndexFormat, IndexFormat::UInt16);
    EXPECT_EQ(device.lastIndices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_FALSE(device.lastHadNormals);
    // Nothing has changed, so the same handle comes back and the device is not asked again.
    EXPECT_EQ(m->gpuHandle(), first);
    EXPECT_EQ(device.meshesCreated, 1);

    m->vertices[0] = {0, 0, 1};
    // The vertex array is written directly, so the mesh must be told; without this the next call
    // would return the old copy.
    m->markChanged();
    const GpuHandle second = m->gpuHandle();
    EXPECT_NE(second, first);
    EXPECT_EQ(device.meshesCreated, 2);
    // The outdated copy is released when it is replaced, so one stays alive at a time.
    EXPECT_EQ(device.meshesDestroyed, 1);

    m->setTriangles({2, 1, 0}, 0);  // changing triangles counts as a change too
    m->gpuHandle();
    EXPECT_EQ(device.meshesCreated, 3);
    m.reset();
    EXPECT_EQ(device.meshesDestroyed, 3);  // the last copy went with the mesh
}

TEST(MeshUploadTest, MarkNoLongerReadableDropsTheCpuCopy) {
    CountingDevice device;
    DeviceScope scope(&device);
    auto m = twoSubMeshes();
    m->normals.assign(4, Vector3(0, 0, -1));
    // Kept as a copy to compare with, because the bounds cannot be worked out again once the
    // vertices are gone.
    const Bounds bounds = m->bounds();
    // Passing true gives up the CPU arrays once the device has the data.
    m->uploadMeshData(true);
    EXPECT_EQ(device.meshesCreated, 1);
    EXPECT_TRUE(device.lastHadNormals);
    EXPECT_FALSE(m->isReadable());
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->normals.empty());
    EXPECT_TRUE(m->triangles(0).empty());
    // What draws need stays: the GPU copy, sub-mesh ranges and bounds.
    EXPECT_NE(m->gpuHandle(), 0u);
    // Dropping the arrays does not count as a change; otherwise this call would upload an empty
    // mesh.
    EXPECT_EQ(device.meshesCreated, 1);
    EXPECT_EQ(m->subMeshCount(), 2);
    // The ranges are remembered apart from the indices: triangles(0) is empty by now, yet the
    // count is still six.
    EXPECT_EQ(m->indexCount(), 6u);
    EXPECT_EQ(m->indexStart(1), 3u);
    EXPECT_EQ(m->bounds().center, bounds.center);
    EXPECT_EQ(m->bounds().extents, bounds.extents);
    // A mesh without its CPU copy cannot be combined.
    Mesh out;
    EXPECT_FALSE(out.combineMeshes({{m, 0, Matrix4x4(1)}}));
}

TEST(MeshUploadTest, UploadKeepingTheCpuCopy) {
    CountingDevice device;
    DeviceScope scope(&device);
    auto m = twoSubMeshes();
    m->uploadMeshData(false);
    EXPECT_EQ(device.meshesCreated, 1);
    EXPECT_TRUE(m->isReadable());
    EXPECT_EQ(m->vertices.size(), 4u);
    m->gpuHandle();
    // uploadMeshData already made the copy, so asking for the handle does not make another.
    EXPECT_EQ(device.meshesCreated, 1);
}

TEST(MeshUploadTest, WithoutADeviceNothingUploadsOrDrops) {
    DeviceScope none(nullptr);
    auto m = twoSubMeshes();
    // Without a device the handle is 0, which stands for no GPU copy.
    EXPECT_EQ(m->gpuHandle(), 0u);
    m->uploadMeshData(true);
    // Nothing received the data, so it is kept for when a device exists.
    EXPECT_TRUE(m->isReadable());
    EXPECT_EQ(m->vertices.size(), 4u);
    CountingDevice device;
    DeviceScope scope(&device);
    // The upload that could not happen before is made up for as soon as a device is there, with
    // the indices of both sub-meshes.
    EXPECT_NE(m->gpuHandle(), 0u);
    EXPECT_EQ(device.lastIndexCount, 6u);
}

TEST(MeshUploadTest, NullDeviceGivesHandles) {
    auto device = makeNullDevice();
    DeviceScope scope(device.get());
    auto m = meshes::box();
    EXPECT_NE(m->gpuHandle(), 0u);
    m->uploadMeshData(true);
    EXPECT_FALSE(m->isReadable());
    // 12 triangles with 3 indices each, still known after the CPU copy was dropped.
    EXPECT_EQ(m->indexCount(), 36u);
}

}  // namespace
}  // namespace engine

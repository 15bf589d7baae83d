#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/assets/render_types.h"

namespace engine {

class Mesh;
class GpuUploader;

// What combineMeshes copies per instance: every vertex of the instance's mesh, or only the
// sub-mesh's vertex span (its smallest to largest used index; none for a sub-mesh without
// triangles), so per-instance vertex channels can be laid out by span.
enum class CombineLayout { WholeMeshes, SubMeshSpans };

// One mesh placed by a matrix, for combining.
struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform{1.0f};
};

// Vertex streams and sub-meshes (index lists) on the CPU, uploaded to the device on demand.
// Meshes are shared assets: held by std::shared_ptr, freed (with their GPU copy) with the last.
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name(std::move(name)) {}
    ~Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Vector4> colors;
    std::vector<Vector2> uv;
    std::vector<Vector2> uv2;

    IndexFormat indexFormat() const { return indexFormat_; }
    // UInt16 is refused (false, with an engine error) while any index exceeds 65535.
    bool setIndexFormat(IndexFormat format);
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void setSubMeshCount(int count);
    // A copy of a sub-mesh's indices (empty once the mesh is not readable).
    std::vector<uint32_t> triangles(int subMesh) const;
    // Indices are triangles (three per face) into the vertex streams. A sub-mesh whose indices
    // all fit 16 bits keeps them at 16 bits, whatever the index format.
    void setTriangles(std::vector<uint32_t> indices, int subMesh);
    size_t indexCount() const;
    size_t indexCount(int subMesh) const;
    // Bytes the CPU copy of the indices takes.
    size_t indexBytes() const;
    // Offset of a sub-mesh within all sub-meshes' indices laid back to back.
    size_t indexStart(int subMesh) const;

    const Bounds& bounds() const { return bounds_; }
    void setBounds(const Bounds& b) { bounds_ = b; }
    void recalculateBounds();
    void recalculateNormals();
    void clear();

    // Appends the instances as one mesh: vertices laid out per instance in instance order;
    // with `mergeSubMeshes` all triangles go into sub-mesh 0, else each instance becomes a
    // sub-mesh; with `useMatrices` positions, normals and tangents are transformed. Picks 32-bit
    // indices when the result needs them. False (mesh unchanged) on an instance without a mesh
    // or with a sub-mesh it lacks (or, by span, with an index past its vertices).
    bool combineMeshes(const std::vector<CombineInstance>& instances, bool mergeSubMeshes = true,
                       bool useMatrices = true, CombineLayout layout = CombineLayout::WholeMeshes);

    // Sends the mesh to the device; `markNoLongerReadable` drops the CPU copy afterwards.
    void uploadMeshData(bool markNoLongerReadable);
    bool isReadable() const { return readable_; }
    // True for a mesh without its CPU copy whose device has gone (a lost context): it cannot
    // upload again, so its owner builds it anew.
    bool lostWithDevice() const;
    // The device's copy, uploaded first when the CPU data changed since. 0 without a device.
    GpuHandle gpuHandle() const;
    // Call after changing the public streams so the next draw uploads them.
    void markChanged() { ++version_; }

private:
    // A sub-mesh's indices: 16-bit while every one fits, else 32-bit. `count` stays when the
    // CPU copy is dropped, so draws still find their ranges.
    struct SubMesh {
        std::vector<uint16_t> narrow;
        std::vector<uint32_t> wide;
        size_t count = 0;
        uint32_t maxIndex = 0;

        static SubMesh from(std::vector<uint32_t> indices);
        uint32_t operator[](size_t i) const { return wide.empty() ? narrow[i] : wide[i]; }
    };
    uint32_t maxIndex() const;
    GpuHandle uploadTo(GpuUploader& device, IndexFormat format) const;

    std::vector<SubMesh> subMeshes_;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    Bounds bounds_;
    bool readable_ = true;
    uint64_t version_ = 1;
    mutable uint64_t uploadedVersion_ = 0;
    mutable GpuHandle gpu_ = 0;
    mutable uint64_t gpuDevice_ = 0;
    mutable size_t uploadedIndexCount_ = 0;
};

// Builders of primitive meshes, centred on the origin, with normals, tangents and uvs.
namespace meshes {
std::shared_ptr<Mesh> box(const Vector3& size = {1, 1, 1});
// In the x–z plane facing +y, `size` along x and z, `segments` quads along each side.
std::shared_ptr<Mesh> plane(float size = 10.0f, int segments = 10);
// In its x–y plane, facing −z (its front is seen by a camera looking along +z).
std::shared_ptr<Mesh> quad(float size = 1.0f);
std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
}  // namespace meshes

}  // namespace engine

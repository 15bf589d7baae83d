/*
 * Keeps a mesh's vertex streams and sub-mesh indices on the CPU, edits and combines them, and
 * makes the GPU copy on demand. Editing methods call markChanged, and gpuHandle compares version_
 * with uploadedVersion_ to decide whether the GPU copy must be made again. uploadMeshData may drop
 * the CPU data once it is uploaded; readable_ is then false, edits to the triangles are refused,
 * and the GPU copy cannot be rebuilt on another device. clear and combineMeshes make such a mesh
 * readable again, since they replace all of its data.
 */
#include "engine/render/assets/mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/log.h"
#include "engine/render/assets/gpu_uploader.h"

namespace engine {

// Winding convention. The camera follows Transform: looking along +z with +y up, +x is on the
// right of the screen. A triangle (a, b, c) is front-facing when it appears counter-clockwise on
// screen, which in glm's (right-handed) cross product means cross(c - a, b - a) points towards
// the viewer, i.e. outwards. Tangents: bitangent = cross(normal, tangent.xyz) * tangent.w points
// along +v (the builders' tangents have w = -1).
namespace {

// The result is not normalised: its length is twice the triangle's area, which gives
// recalculateNormals its weighting. For a = (0,0,0), b = (0,1,0), c = (1,0,0) it is cross((1,0,0),
// (0,1,0)) = (0,0,1).
Vector3 faceNormalOf(const Vector3& a, const Vector3& b, const Vector3& c) {
    return glm::cross(c - a, b - a);
}

// A stream counts only with exactly one entry per vertex; an empty one is simply absent.
template <class T>
bool streamUsable(const std::vector<T>& s, size_t vertexCount) {
    return !s.empty() && s.size() == vertexCount;
}

}  // namespace

// Holds the indices in the smaller width that fits: a highest index of 65535 still goes to
// `narrow`, 65536 puts them all in `wide`. At most one of the two vectors is filled. `count` and
// `maxIndex` are stored beside them, so they can be read without a scan and outlast the indices
// when uploadMeshData drops those.
Mesh::SubMesh Mesh::SubMesh::from(std::vector<uint32_t> indices) {
    SubMesh s;
    s.count = indices.size();
    for (uint32_t i : indices) {
        s.maxIndex = std::max(s.maxIndex, i);
    }
    if (s.maxIndex > 65535) {
        s.wide = std::move(indices);
    } else {
        s.narrow.assign(indices.begin(), indices.end());
    }
    return s;
}

// Gives 0 both for a mesh without indices and for one that uses only vertex 0; uploadTo checks
// indexCount() as well to tell them apart.
uint32_t Mesh::maxIndex() const {
    uint32_t m = 0;
    for (const SubMesh& s : subMeshes_) {
        m = std::max(m, s.maxIndex);
    }
    return m;
}

Mesh::~Mesh() {
    if (gpu_ != 0) {
        // A handle means something only on the device that made it, and on a later device the same
        // number may belong to another object. With the maker gone there is nothing to destroy.
        if (GpuUploader* device = GpuUploader::currentIf(gpuDevice_)) {
            device->destroyMesh(gpu_);
        }
    }
}

// Copies the data but not the GPU handle: with a shared handle, both destructors would destroy the
// same GPU object. The copy makes its own upload when first asked for a handle.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices(other.vertices),
      normals(other.normals),
      tangents(other.tangents),
      colors(other.colors),
      uv(other.uv),
      uv2(other.uv2),
      subMeshes_(other.subMeshes_),
      indexFormat_(other.indexFormat_),
      bounds_(other.bounds_),
      readable_(other.readable_) {}

bool Mesh::setIndexFormat(IndexFormat format) {
    if (format == IndexFormat::UInt16 && readable_ && maxIndex() > 65535) {
        Log::engineError("mesh \"" + name + "\": 16-bit indices refused, an index exceeds 65535 (" +
                         std::to_string(maxIndex()) + ")");
        return false;
    }
    // Setting the format it already has does not mark the mesh changed, which spares a needless
    // upload.
    if (format != indexFormat_) {
        indexFormat_ = format;
        markChanged();
    }
    return true;
}

void Mesh::setSubMeshCount(int count) {
    if (!readable_) {
        Log::engineError("mesh \"" + name + "\": not readable, sub-meshes cannot change");
        return;
    }
    // A negative count is taken as 0. Shrinking drops the later sub-meshes with their indices,
    // growing adds empty ones, and the vertices stay as they are.
    subMeshes_.resize(static_cast<size_t>(std::max(count, 0)));
    markChanged();
}

std::vector<uint32_t> Mesh::triangles(int subMesh) const {
    if (!readable_ || subMesh < 0 || subMesh >= subMeshCount()) {
        return {};
    }
    const SubMesh& s = subMeshes_[static_cast<size_t>(subMesh)];
    // Callers get a 32-bit copy whichever width is held; an empty `wide` means that the indices,
    // if there are any, are in `narrow`.
    if (!s.wide.empty()) {
        return s.wide;
    }
    return {s.narrow.begin(), s.narrow.end()};
}

void Mesh::setTriangles(std::vector<uint32_t> indices, int subMesh) {
    if (!readable_) {
        Log::engineError("mesh \"" + name + "\": not readable, triangles cannot change");
        return;
    }
    if (subMesh < 0) {
        Log::engineError("mesh \"" + name + "\": sub-mesh " + std::to_string(subMesh) +
                         " out of range");
        return;
    }
    // Only a warning, and the indices are kept. Of 7 indices, recalculateNormals uses the first
    // two triangles and passes over the last index.
    if (indices.size() % 3 != 0) {
        Log::engineWarning("mesh \"" + name + "\": " + std::to_string(indices.size()) +
                           " indices is not a whole number of triangles");
    }
    // Setting sub-mesh 3 of a mesh that has one grows it to four, with 1 and 2 left empty.
    if (subMesh >= subMeshCount()) {
        subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
    }
    SubMesh& s = subMeshes_[static_cast<size_t>(subMesh)];
    s = SubMesh::from(std::move(indices));
    // Indices past the 16-bit range need 32-bit indices; switch rather than lose them.
    if (indexFormat_ == IndexFormat::UInt16 && s.maxIndex > 65535) {
        indexFormat_ = IndexFormat::UInt32;
    }
    // The bounds come from the vertices as they are now, so set the vertices before the triangles,
    // or call recalculateBounds again afterwards.
    recalculateBounds();
    markChanged();
}

size_t Mesh::indexCount() const {
    // The start of the position after the last sub-mesh is the total.
    return indexStart(subMeshCount());
}

size_t Mesh::indexCount(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        return 0;
    }
    return subMeshes_[static_cast<size_t>(subMesh)].count;
}

// Counts only the indices still held on the CPU, so it falls to 0 once uploadMeshData drops them,
// while indexCount keeps its value.
size_t Mesh::indexBytes() const {
    size_t bytes = 0;
    for (const SubMesh& s : subMeshes_) {
        bytes += s.narrow.size() * sizeof(uint16_t) + s.wide.size() * sizeof(uint32_t);
    }
    return bytes;
}

size_t Mesh::indexStart(int subMesh) const {
    size_t start = 0;
    // subMeshCount() itself is a valid argument and sums everything. With counts 6, 3 and 9, the
    // starts are 0, 6 and 9, and indexStart(3) is 18.
    const int end = std::clamp(subMesh, 0, subMeshCount());
    for (int i = 0; i < end; ++i) {
        start += subMeshes_[static_cast<size_t>(i)].count;
    }
    return start;
}

void Mesh::recalculateBounds() {
    if (!readable_) {
        return;
    }
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex, not from zero, so the box does not stretch to the origin.
    // Vertices that no triangle uses are included.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_ = Bounds::fromMinMax(lo, hi);
}

void Mesh::recalculateNormals() {
    if (!readable_) {
        return;
    }
    // Area-weighted face normals summed per vertex; vertices on no triangle get (0, 1, 0).
    std::vector<Vector3> n(vertices.size(), Vector3(0.0f));
    const size_t count = vertices.size();
    for (const auto& s : subMeshes_) {
        // Written as t + 2 < count because count - 2 would wrap round for a sub-mesh with fewer
        // than two indices.
        for (size_t t = 0; t + 2 < s.count; t += 3) {
            const uint32_t a = s[t], b = s[t + 1], c = s[t + 2];
            // A triangle with an index past the vertices is skipped whole; using it would read and
            // write outside the arrays.
            if (a >= count || b >= count || c >= count) {
                continue;
            }
            const Vector3 f = faceNormalOf(vertices[a], vertices[b], vertices[c]);
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    }
    for (Vector3& v : n) {
        // The sum is near zero for unused vertices, for triangles without area and where opposite
        // faces cancel; dividing by it would give unusable normals.
        const float len = glm::length(v);
        v = len > 1e-20f ? v / len : Vector3(0, 1, 0);
    }
    normals = std::move(n);
    markChanged();
}

void Mesh::clear() {
    vertices.clear();
    normals.clear();
    tangents.clear();
    colors.clear();
    uv.clear();
    uv2.clear();
    subMeshes_.clear();
    bounds_ = {};
    readable_ = true;
    markChanged();
}

// Works in two passes. The first checks every instance and counts vertices without changing this
// mesh; the second builds into local vectors that are moved in at the end. A failure therefore
// leaves the mesh as it was, and an instance may even refer to this mesh itself.
bool Mesh::combineMeshes(const std::vector<CombineInstance>& instances, bool mergeSubMeshes,
                         bool useMatrices, CombineLayout layout) {
    // The vertex range [first, first + count) each instance copies.
    std::vector<std::pair<size_t, size_t>> ranges(instances.size());
    size_t total = 0;
    bool hasNormals = false, hasTangents = false, hasColors = false, hasUv = false, hasUv2 = false;
    for (size_t i = 0; i < instances.size(); ++i) {
        const CombineInstance& ci = instances[i];
        const std::string which =
            "combineMeshes into \"" + name + "\": instance " + std::to_string(i);
        if (!ci.mesh) {
            Log::engineError(which + " has no mesh");
            return false;
        }
        const Mesh& m = *ci.mesh;
        if (!m.isReadable()) {
            Log::engineError(which + ": mesh \"" + m.name + "\" is not readable");
            return false;
        }
        if (ci.subMeshIndex < 0 || ci.subMeshIndex >= m.subMeshCount()) {
            Log::engineError(which + ": mesh \"" + m.name + "\" has no sub-mesh " +
                             std::to_string(ci.subMeshIndex));
            return false;
        }
        const size_t vc = m.vertices.size();
        ranges[i] = {0, vc};
        // This layout copies only the span between the lowest and highest vertex the sub-mesh
        // uses, where the other copies the source's whole vertex array. Indices 10, 12 and 15 give
        // the range {10, 6}, unused vertices inside it included.
        if (layout == CombineLayout::SubMeshSpans) {
            const SubMesh& src = m.subMeshes_[static_cast<size_t>(ci.subMeshIndex)];
            if (src.count == 0) {
                ranges[i] = {0, 0};
            } else {
                uint32_t lo = src[0];
                for (size_t k = 1; k < src.count; ++k) {
                    lo = std::min(lo, src[k]);
                }
                const uint32_t hi = src.maxIndex;
                // Checked before any copying, as a span that ends past the source's vertices would
                // read outside them.
                if (hi >= vc) {
                    Log::engineError(which + ": mesh \"" + m.name + "\" sub-mesh " +
                                     std::to_string(ci.subMeshIndex) + " uses vertex " +
                                     std::to_string(hi) + " of " + std::to_string(vc));
                    return false;
                }
                ranges[i] = {lo, static_cast<size_t>(hi - lo) + 1};
            }
        }
        total += ranges[i].second;
        // One instance with a usable stream is enough for the result to have it; the others are
        // filled with defaults in the second pass.
        hasNormals |= streamUsable(m.normals, vc);
        hasTangents |= streamUsable(m.tangents, vc);
        hasColors |= streamUsable(m.colors, vc);
        hasUv |= streamUsable(m.uv, vc);
        hasUv2 |= streamUsable(m.uv2, vc);
    }

    std::vector<Vector3> pos, nrm;
    std::vector<Vector4> tan, col;
    std::vector<Vector2> t0, t1;
    pos.reserve(total);
    if (hasNormals)
        nrm.reserve(total);
    if (hasTangents)
        tan.reserve(total);
    if (hasColors)
        col.reserve(total);
    if (hasUv)
        t0.reserve(total);
    if (hasUv2)
        t1.reserve(total);
    // Built at the width the result needs: every index is below the total vertex count.
    const bool narrow = total <= 65536;
    // Merging gives one sub-mesh, otherwise there is one per instance. An empty instance list
    // gives none either way, so the call succeeds and leaves an empty mesh.
    std::vector<SubMesh> subs(mergeSubMeshes ? (instances.empty() ? 0 : 1) : instances.size());
    if (mergeSubMeshes && !subs.empty()) {
        size_t indices = 0;
        for (const CombineInstance& ci : instances) {
            indices += ci.mesh->subMeshes_[static_cast<size_t>(ci.subMeshIndex)].count;
        }
        if (narrow) {
            subs[0].narrow.reserve(indices);
        } else {
            subs[0].wide.reserve(indices);
        }
    }

    // Streams an instance lacks while others have them get the device defaults, so every
    // stream stays one entry per vertex.
    size_t first = 0, count = 0;
    // Takes `first` and `count` by reference, so the loop below must set them for each instance
    // before its first append.
    auto append = [&first, &count](auto& out, const auto& in, size_t vc, bool wanted,
                                   const auto& fallback, auto&& transform) {
        if (!wanted) {
            return;
        }
        // The same test as in the first pass: a stream of the wrong length counts as missing and
        // is replaced by the fallback.
        if (in.size() == vc) {
            for (size_t k = first; k < first + count; ++k) {
                out.push_back(transform(in[k]));
            }
        } else {
            out.insert(out.end(), count, fallback);
        }
    };
    auto same = [](const auto& v) { return v; };

    for (size_t i = 0; i < instances.size(); ++i) {
        const CombineInstance& ci = instances[i];
        const Mesh& m = *ci.mesh;
        const size_t vc = m.vertices.size();
        first = ranges[i].first;
        count = ranges[i].second;
        const auto vBegin = m.vertices.begin() + static_cast<std::ptrdiff_t>(first);
        const auto vEnd = vBegin + static_cast<std::ptrdiff_t>(count);
        // Taken before this instance's vertices are added, so it is the place its first copied
        // vertex will have.
        const uint32_t base = static_cast<uint32_t>(pos.size());
        const Matrix4x4& mat = ci.transform;
        const Matrix3x3 linear(mat);
        // Normals need the inverse transpose to stay perpendicular to the surface under uneven
        // scaling; tangents lie along the surface and take the plain linear part. Both leave out
        // the translation.
        const Matrix3x3 normalMat = glm::inverseTranspose(linear);
        auto normalise = [](const Vector3& v) {
            const float len = glm::length(v);
            // A zero vector is passed through rather than divided by its length.
            return len > 1e-20f ? v / len : v;
        };
        if (useMatrices) {
            for (auto v = vBegin; v != vEnd; ++v) {
                pos.push_back(Vector3(mat * Vector4(*v, 1.0f)));
            }
            append(nrm, m.normals, vc, hasNormals, Vector3(0, 1, 0),
                   [&](const Vector3& n) { return normalise(normalMat * n); });
            append(tan, m.tangents, vc, hasTangents, Vector4(1, 0, 0, 1),
                   [&](const Vector4& t) { return Vector4(normalise(linear * Vector3(t)), t.w); });
        } else {
            pos.insert(pos.end(), vBegin, vEnd);
            append(nrm, m.normals, vc, hasNormals, Vector3(0, 1, 0), same);
            append(tan, m.tangents, vc, hasTangents, Vector4(1, 0, 0, 1), same);
        }
        append(col, m.colors, vc, hasColors, Vector4(1, 1, 1, 1), same);
        append(t0, m.uv, vc, hasUv, Vector2(0, 0), same);
        append(t1, m.uv2, vc, hasUv2, Vector2(0, 0), same);

        SubMesh& dst = subs[mergeSubMeshes ? 0 : i];
        const SubMesh& src = m.subMeshes_[static_cast<size_t>(ci.subMeshIndex)];
        for (size_t k = 0; k < src.count; ++k) {
            // Shifts an index from the source's numbering to the result's: with base 100 and a
            // span that starts at 10, source index 12 becomes 100 + (12 - 10) = 102.
            const uint32_t idx = base + (src[k] - static_cast<uint32_t>(first));
            if (narrow) {
                dst.narrow.push_back(static_cast<uint16_t>(idx));
            } else {
                dst.wide.push_back(idx);
            }
            dst.maxIndex = std::max(dst.maxIndex, idx);
        }
        dst.count += src.count;
    }

    vertices = std::move(pos);
    normals = std::move(nrm);
    tangents = std::move(tan);
    colors = std::move(col);
    uv = std::move(t0);
    uv2 = std::move(t1);
    subMeshes_ = std::move(subs);
    readable_ = true;
    // Only ever widens: a mesh already set to 32-bit indices stays so, even if the result would
    // fit in 16.
    if (maxIndex() > 65535) {
        indexFormat_ = IndexFormat::UInt32;
    }
    recalculateBounds();
    markChanged();
    return true;
}

// Fills a MeshUpload with pointers into this mesh and the local buffers below, then hands it to
// the device. Streams whose length does not match the vertices are left out with a warning.
GpuHandle Mesh::uploadTo(GpuUploader& device, IndexFormat format) const {
    const size_t vc = vertices.size();
    MeshUpload up;
    up.positions = vc > 0 ? &vertices : nullptr;
    auto stream = [&](const auto& s, const char* what) -> decltype(&s) {
        if (s.empty()) {
            return nullptr;
        }
        if (s.size() != vc) {
            Log::engineWarning("mesh \"" + name + "\": " + what + " has " +
                               std::to_string(s.size()) + " entries for " + std::to_string(vc) +
                               " vertices; not uploaded");
            return nullptr;
        }
        return &s;
    };
    up.normals = stream(normals, "normals");
    up.tangents = stream(tangents, "tangents");
    up.colors = stream(colors, "colors");
    up.uv = stream(uv, "uv");
    up.uv2 = stream(uv2, "uv2");

    // The stored maximum makes this check cheap; the indices are scanned only when one is out of
    // range, to name the first such index in the message.
    if (maxIndex() >= vc && indexCount() > 0) {
        for (const SubMesh& s : subMeshes_) {
            size_t k = 0;
            while (k < s.count && s[k] < vc) {
                ++k;
            }
            if (k < s.count) {
                Log::engineError("mesh \"" + name + "\": index " + std::to_string(s[k]) +
                                 " is past its " + std::to_string(vc) + " vertices");
                break;
            }
        }
    }
    up.indexCount = indexCount();
    up.indexFormat = format;
    // One 16-bit sub-mesh goes as it is held; otherwise the sub-meshes are laid back to back.
    std::vector<uint16_t> small;
    // Both buffers end with this call, so the device has to be done with the indices when
    // createMesh returns.
    std::vector<uint32_t> all;
    if (format == IndexFormat::UInt16) {
        if (subMeshes_.size() == 1 && subMeshes_[0].wide.empty()) {
            up.indices = subMeshes_[0].narrow.empty() ? nullptr : subMeshes_[0].narrow.data();
        } else {
            small.reserve(up.indexCount);
            for (const SubMesh& s : subMeshes_) {
                for (size_t k = 0; k < s.count; ++k) {
                    // Nothing is cut off here because gpuHandle raises the format to 32-bit when
                    // any index is above 65535.
                    small.push_back(static_cast<uint16_t>(s[k]));
                }
            }
            up.indices = small.empty() ? nullptr : small.data();
        }
    } else {
        all.reserve(up.indexCount);
        for (const SubMesh& s : subMeshes_) {
            // Sub-meshes of either width can be mixed in one mesh; the narrow ones are widened as
            // they are copied.
            if (!s.wide.empty()) {
                all.insert(all.end(), s.wide.begin(), s.wide.end());
            } else {
                all.insert(all.end(), s.narrow.begin(), s.narrow.end());
            }
        }
        up.indices = all.empty() ? nullptr : all.data();
    }
    return device.createMesh(up);
}

void Mesh::uploadMeshData(bool markNoLongerReadable) {
    GpuUploader* device = GpuUploader::current();
    if (device == nullptr) {
        // Nothing received the data, so nothing is dropped: the mesh uploads (and can still be
        // marked no longer readable) once a device exists.
        return;
    }
    // The upload has to come before the data is dropped below; the handle is kept in gpu_, so the
    // result is not needed here.
    if (readable_) {
        (void)gpuHandle();
    }
    // `count` and `maxIndex` stay in each sub-mesh, so indexCount and indexStart go on answering.
    // The version is left alone, as the GPU copy is still current.
    if (markNoLongerReadable && readable_) {
        for (SubMesh& s : subMeshes_) {
            s.narrow = {};
            s.wide = {};
        }
        vertices = {};
        normals = {};
        tangents = {};
        colors = {};
        uv = {};
        uv2 = {};
        readable_ = false;
    }
}

bool Mesh::lostWithDevice() const {
    // True when neither copy is left: the CPU data was dropped and the device that held the GPU
    // one has been replaced. The mesh then has to be filled again by whoever made it.
    return !readable_ && GpuUploader::isGone(gpuDevice_);
}

GpuHandle Mesh::gpuHandle() const {
    GpuUploader* device = GpuUploader::current();
    if (device == nullptr) {
        return 0;
    }
    // Must come before the version test below, which would otherwise take a handle from the
    // earlier device as up to date.
    if (gpu_ != 0 && GpuUploader::isGone(gpuDevice_)) {
        // Made by an earlier device, gone with it; a mesh without its data can't upload again.
        gpu_ = 0;
    }
    // Without CPU data the handle is returned as it stands, possibly 0; with data, it is reused
    // only while no edit has followed the upload.
    if (!readable_ || (gpu_ != 0 && uploadedVersion_ == version_)) {
        return gpu_;
    }
    // A handle that gets here belongs to the current device, since one from a replaced device was
    // cleared above, so it can be destroyed before the new upload.
    if (gpu_ != 0) {
        device->destroyMesh(gpu_);
        gpu_ = 0;
    }
    IndexFormat format = indexFormat_;
    // Widens this upload only; indexFormat_ keeps what the caller set.
    if (format == IndexFormat::UInt16 && maxIndex() > 65535) {
        format = IndexFormat::UInt32;
    }
    gpu_ = uploadTo(*device, format);
    gpuDevice_ = device->serial();
    uploadedVersion_ = version_;
    uploadedIndexCount_ = indexCount();
    return gpu_;
}

}  // namespace engine

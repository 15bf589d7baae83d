/*
 * Edits, combines and uploads meshes kept as CPU vertex streams plus one index list per sub-mesh.
 * Edits raise a version number, and gpuHandle uploads again when that number differs from the one
 * last uploaded, so a change to the public streams goes unseen until markChanged is called.
 * Dropping the CPU copy turns the index lists into counts, which is why code that reads them as
 * indices tests readable_ first. Combining and normal calculation build their results in local
 * vectors and move them in at the end.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/log.h"
#include "engine/render/render_device.h"

namespace engine {

// Winding convention. The camera follows Transform: looking along +z with +y up, +x is on the
// right of the screen. A triangle (a, b, c) is front-facing when it appears counter-clockwise on
// screen, which in glm's (right-handed) cross product means cross(c - a, b - a) points towards
// the viewer, i.e. outwards. Tangents: bitangent = cross(normal, tangent.xyz) * tangent.w points
// along +v (the builders' tangents have w = -1).
namespace {

// For a = (0, 0, 0), b = (1, 0, 0), c = (1, 1, 0) this gives (0, 0, -1), towards a viewer looking
// along +z. The result is not normalised: its length is twice the triangle's area, which
// recalculateNormals uses as a weight.
Vector3 faceNormalOf(const Vector3& a, const Vector3& b, const Vector3& c) {
    return glm::cross(c - a, b - a);
}

// triangles() returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<uint32_t>& emptyIndices() {
    static const std::vector<uint32_t> empty;
    return empty;
}

// Gives 0 when there are no indices. Meaningful only while the mesh is readable, since afterwards
// the entries are counts.
uint32_t maxIndex(const std::vector<std::vector<uint32_t>>& subMeshes) {
    uint32_t m = 0;
    for (const auto& s : subMeshes) {
        for (uint32_t i : s) {
            m = std::max(m, i);
        }
    }
    return m;
}

// A stream takes part only with exactly one entry per vertex; an empty one counts as absent.
template <class T>
bool streamUsable(const std::vector<T>& s, size_t vertexCount) {
    return !s.empty() && s.size() == vertexCount;
}

}  // namespace

// While the mesh is readable, subMeshes_ holds each sub-mesh's indices. After
// uploadMeshData(true) dropped the CPU copy, each entry holds one value, that sub-mesh's index
// count, so indexStart()/indexCount() keep answering for draws.

Mesh::~Mesh() {
    if (gpu_ != 0) {
        // The handle belongs to the device that made it, so it is released only if currentIf still
        // finds a device for that serial.
        if (RenderDevice* device = RenderDevice::currentIf(gpuDevice_)) {
            device->destroyMesh(gpu_);
        }
    }
}

// The GPU fields keep their initial values: the copy makes its own upload, and two destructors
// never release the same handle.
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
    // Without the readable_ test, a dropped sub-mesh of 70000 indices would be mistaken for one
    // that uses vertex 70000.
    if (format == IndexFormat::UInt16 && readable_ && maxIndex(subMeshes_) > 65535) {
        Log::engineError("mesh \"" + name + "\": 16-bit indices refused, an index exceeds 65535 (" +
                         std::to_string(maxIndex(subMeshes_)) + ")");
        return false;
    }
    // Setting the current format again leaves the version alone and so causes no new upload.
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
    // A negative count becomes 0. Shrinking discards the last sub-meshes; growing adds empty ones.
    subMeshes_.resize(static_cast<size_t>(std::max(count, 0)));
    markChanged();
}

const std::vector<uint32_t>& Mesh::triangles(int subMesh) const {
    if (!readable_ || subMesh < 0 || subMesh >= subMeshCount()) {
        return emptyIndices();
    }
    return subMeshes_[static_cast<size_t>(subMesh)];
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
    // Only a warning: the list is stored whole, and recalculateNormals ignores the one or two
    // leftover indices.
    if (indices.size() % 3 != 0) {
        Log::engineWarning("mesh \"" + name + "\": " + std::to_string(indices.size()) +
                           " indices is not a whole number of triangles");
    }
    // Fills gaps with empty sub-meshes: setting sub-mesh 2 on a mesh that has none also creates 0
    // and 1.
    if (subMesh >= subMeshCount()) {
        subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
    }
    // Indices past the 16-bit range need 32-bit indices; switch rather than lose them.
    if (indexFormat_ == IndexFormat::UInt16) {
        for (uint32_t i : indices) {
            if (i > 65535) {
                indexFormat_ = IndexFormat::UInt32;
                break;
            }
        }
    }
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
    // Computed from the vertices present now, so fill them before calling setTriangles. It also
    // replaces a box given earlier through setBounds.
    recalculateBounds();
    markChanged();
}

size_t Mesh::indexCount() const {
    // One past the last sub-mesh, so the sum covers them all.
    return indexStart(subMeshCount());
}

size_t Mesh::indexStart(int subMesh) const {
    size_t start = 0;
    // Clamping makes out-of-range arguments harmless: with sub-meshes of 6, 3 and 9 indices, 2
    // gives 9, 3 or more gives 18, and a negative number gives 0.
    const int end = std::clamp(subMesh, 0, subMeshCount());
    for (int i = 0; i < end; ++i) {
        const auto& s = subMeshes_[static_cast<size_t>(i)];
        start += readable_ ? s.size() : (s.empty() ? 0 : s[0]);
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
    // Starting from a real vertex keeps the origin out of the box unless the mesh reaches it.
    // Vertices that no triangle uses count too.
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
        // Writing the test as t + 2 < size avoids unsigned wrap-around on lists shorter than two
        // and skips an incomplete last triangle.
        for (size_t t = 0; t + 2 < s.size(); t += 3) {
            const uint32_t a = s[t], b = s[t + 1], c = s[t + 2];
            // One index past the vertices discards the whole triangle, before any of the three is
            // used for access.
            if (a >= count || b >= count || c >= count) {
                continue;
            }
            // Left at full length for the weighting: faces of area 2 and 0.5 add vectors of length
            // 4 and 1.
            const Vector3 f = faceNormalOf(vertices[a], vertices[b], vertices[c]);
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    }
    for (Vector3& v : n) {
        const float len = glm::length(v);
        // Sums that cancel out, as from two equal faces turned opposite ways, also get (0, 1, 0)
        // instead of a division by zero.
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
    // The counts left by a dropped copy are gone, so the mesh can be filled anew. The name and
    // index format are kept.
    readable_ = true;
    markChanged();
}

// Works in two passes: the first checks the instances and finds their vertex ranges and the
// streams needed, the second copies into local vectors. The members are replaced after the last
// read, so a failure leaves the mesh as it was and the mesh may itself be one of the instances.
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
        if (layout == CombineLayout::SubMeshSpans) {
            const auto& src = m.subMeshes_[static_cast<size_t>(ci.subMeshIndex)];
            // minmax_element returns the end iterator for an empty list, which must not be
            // dereferenced.
            if (src.empty()) {
                ranges[i] = {0, 0};
            } else {
                const auto [lo, hi] = std::minmax_element(src.begin(), src.end());
                if (*hi >= vc) {
                    Log::engineError(which + ": mesh \"" + m.name + "\" sub-mesh " +
                                     std::to_string(ci.subMeshIndex) + " uses vertex " +
                                     std::to_string(*hi) + " of " + std::to_string(vc));
                    return false;
                }
                // Indices 4, 5 and 7 give {4, 4}: vertices 4 to 7, including the unused 6.
                ranges[i] = {*lo, static_cast<size_t>(*hi - *lo) + 1};
            }
        }
        total += ranges[i].second;
        // One instance with a usable stream is enough for the result to have it; append fills in
        // for the others.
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
    // Merging gives a single list, but no instances give no sub-mesh at all.
    std::vector<std::vector<uint32_t>> subs(mergeSubMeshes ? (instances.empty() ? 0 : 1)
                                                           : instances.size());

    // Streams an instance lacks while others have them get the device defaults, so every
    // stream stays one entry per vertex.
    size_t first = 0, count = 0;
    // Captures first and count by reference, so both must be set for the current instance before
    // it is called.
    auto append = [&first, &count](auto& out, const auto& in, size_t vc, bool wanted,
                                   const auto& fallback, auto&& transform) {
        if (!wanted) {
            return;
        }
        // Compares with the instance's full vertex count, not the span, because k indexes the
        // source stream. A stream of any other length is replaced by count fallbacks.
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
        // Must be taken before this instance's positions are added: it is where its vertices begin
        // in the result.
        const uint32_t base = static_cast<uint32_t>(pos.size());
        const Matrix4x4& mat = ci.transform;
        const Matrix3x3 linear(mat);
        // Keeps normals perpendicular under uneven scale: with scale (2, 1, 1), normal (1, 1, 0)
        // becomes (0.5, 1, 0) before normalising. Tangents lie in the surface and so use the plain
        // linear part.
        const Matrix3x3 normalMat = glm::inverseTranspose(linear);
        auto normalise = [](const Vector3& v) {
            const float len = glm::length(v);
            // A vector of almost no length is returned unchanged to avoid dividing by zero.
            return len > 1e-20f ? v / len : v;
        };
        if (useMatrices) {
            for (auto v = vBegin; v != vEnd; ++v) {
                // w = 1 lets the matrix's translation apply.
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

        std::vector<uint32_t>& dst = subs[mergeSubMeshes ? 0 : i];
        const auto& src = m.subMeshes_[static_cast<size_t>(ci.subMeshIndex)];
        dst.reserve(dst.size() + src.size());
        for (uint32_t idx : src) {
            // Rebases from the source mesh to the copied range: with base 10 and first 4, index 6
            // becomes 12.
            dst.push_back(base + (idx - static_cast<uint32_t>(first)));
        }
    }

    vertices = std::move(pos);
    normals = std::move(nrm);
    tangents = std::move(tan);
    colors = std::move(col);
    uv = std::move(t0);
    uv2 = std::move(t1);
    subMeshes_ = std::move(subs);
    readable_ = true;
    // Only widens; a mesh already set to 32-bit stays so even if the result is small.
    if (maxIndex(subMeshes_) > 65535) {
        indexFormat_ = IndexFormat::UInt32;
    }
    recalculateBounds();
    markChanged();
    return true;
}

namespace {

// Fills the upload description with pointers to the mesh's own vectors, without copying them, and
// joins the sub-meshes' indices into one buffer.
GpuHandle uploadTo(RenderDevice& device, const Mesh& mesh,
                   const std::vector<std::vector<uint32_t>>& subMeshes, IndexFormat format) {
    const size_t vc = mesh.vertices.size();
    MeshUpload up;
    up.positions = vc > 0 ? &mesh.vertices : nullptr;
    auto stream = [&](const auto& s, const char* what) -> decltype(&s) {
        if (s.empty()) {
            return nullptr;
        }
        // A stream of the wrong length is left out with a warning, since the device would
        // otherwise get fewer or more entries than vertices.
        if (s.size() != vc) {
            Log::engineWarning("mesh \"" + mesh.name + "\": " + what + " has " +
                               std::to_string(s.size()) + " entries for " + std::to_string(vc) +
                               " vertices; not uploaded");
            return nullptr;
        }
        return &s;
    };
    up.normals = stream(mesh.normals, "normals");
    up.tangents = stream(mesh.tangents, "tangents");
    up.colors = stream(mesh.colors, "colors");
    up.uv = stream(mesh.uv, "uv");
    up.uv2 = stream(mesh.uv2, "uv2");

    std::vector<uint32_t> all;
    // Joined in sub-mesh order, which is what makes indexStart() the right offset for a draw.
    for (const auto& s : subMeshes) {
        all.insert(all.end(), s.begin(), s.end());
    }
    for (uint32_t i : all) {
        if (i >= vc) {
            Log::engineError("mesh \"" + mesh.name + "\": index " + std::to_string(i) +
                             " is past its " + std::to_string(vc) + " vertices");
            break;
        }
    }
    // Declared outside the branch because up.indices may point into it until createMesh returns.
    std::vector<uint16_t> small;
    up.indexCount = all.size();
    up.indexFormat = format;
    if (format == IndexFormat::UInt16) {
        small.reserve(all.size());
        for (uint32_t i : all) {
            // The narrowing loses nothing: gpuHandle passes UInt16 only when no index exceeds
            // 65535.
            small.push_back(static_cast<uint16_t>(i));
        }
        up.indices = small.empty() ? nullptr : small.data();
    } else {
        up.indices = all.empty() ? nullptr : all.data();
    }
    return device.createMesh(up);
}

}  // namespace

void Mesh::uploadMeshData(bool markNoLongerReadable) {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        // Nothing received the data, so nothing is dropped: the mesh uploads (and can still be
        // marked no longer readable) once a device exists.
        return;
    }
    // The upload has to come before the streams are emptied below.
    if (readable_) {
        (void)gpuHandle();
    }
    // The second test matters on a repeated call: an entry such as {36} has size 1, so it would be
    // overwritten with {1} and the count lost.
    if (markNoLongerReadable && readable_) {
        for (auto& s : subMeshes_) {
            const uint32_t count = static_cast<uint32_t>(s.size());
            s = {count};
        }
        vertices = {};
        normals = {};
        tangents = {};
        colors = {};
        uv = {};
        uv2 = {};
        // The version is not raised, so the uploaded copy remains current. The bounds are kept as
        // well.
        readable_ = false;
    }
}

// Const because it changes only the mutable upload cache, which lets draws request the handle
// through a const mesh.
GpuHandle Mesh::gpuHandle() const {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        return 0;
    }
    if (gpu_ != 0 && gpuDevice_ != device->serial()) {
        // Made by an earlier device, gone with it; a mesh without its data can't upload again.
        gpu_ = 0;
    }
    // An unreadable mesh returns whatever handle it has, possibly 0, because its lists hold counts
    // that must not be uploaded as indices.
    if (!readable_ || (gpu_ != 0 && uploadedVersion_ == version_)) {
        return gpu_;
    }
    if (gpu_ != 0) {
        device->destroyMesh(gpu_);
        gpu_ = 0;
    }
    // Widens a local copy, since a const method cannot change indexFormat_.
    IndexFormat format = indexFormat_;
    if (format == IndexFormat::UInt16 && maxIndex(subMeshes_) > 65535) {
        format = IndexFormat::UInt32;
    }
    gpu_ = uploadTo(*device, *this, subMeshes_, format);
    gpuDevice_ = device->serial();
    // The next markChanged makes the two versions differ, which triggers the next upload.
    uploadedVersion_ = version_;
    uploadedIndexCount_ = indexCount();
    return gpu_;
}

}  // namespace engine

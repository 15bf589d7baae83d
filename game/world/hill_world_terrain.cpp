#include "game/world/hill_world_terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/procedural_textures.h"
#include "game/world/hill_world.h"
#include "game/world/road_curve.h"
#include "game/world/road_mesh.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;

constexpr int kNoisePeriod = 4096;
// Coarse grid of the valley floor that follows the roads, in nodes along each side.
constexpr int kMacroNodes = 65;
// Roads lift or cut the ground within this reach of their bed.
constexpr float kConeReach = 150.0f;
// Cutting and embankment steepness: rise over run beside a bed, growing with distance so that
// far ground keeps its own shape.
constexpr float kConeSlope = 0.75f;
constexpr float kConeCurve = 0.0025f;

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float smin(float a, float b, float k) {
    const float h = std::max(k - std::abs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

float smax(float a, float b, float k) {
    return -smin(-a, -b, k);
}

// World heights at the heightmap samples, sample (x, y) at world (x * cellX, y * cellZ).
struct Grid {
    int n = 0;
    float cellX = 1.0f;
    float cellZ = 1.0f;
    std::vector<float> h;

    float& at(int x, int y) { return h[static_cast<size_t>(y) * static_cast<size_t>(n) + x]; }
};

// A road's centreline or the hub, as polylines of (x, surface height, z); the ground within
// `bed` of it is flat at the surface height less the bed depth.
struct CarveLine {
    std::vector<Vector3> fine;
    std::vector<Vector3> coarse;
    float bed = 0.0f;
};

// For a window of samples: the horizontal distance to a polyline's nearest point and the
// surface height there. Samples out of reach keep an infinite distance.
struct NearestField {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    std::vector<float> dist;
    std::vector<float> height;

    size_t index(int x, int y) const {
        return static_cast<size_t>(y - y0) * static_cast<size_t>(x1 - x0 + 1) +
               static_cast<size_t>(x - x0);
    }
};

NearestField nearestField(const Grid& g, const std::vector<Vector3>& line, float reach) {
    NearestField f;
    float minX = line[0].x, maxX = line[0].x, minZ = line[0].z, maxZ = line[0].z;
    for (const Vector3& p : line) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    auto toIndex = [&](float v, float cell) { return static_cast<int>(std::floor(v / cell)); };
    f.x0 = std::clamp(toIndex(minX - reach, g.cellX), 0, g.n - 1);
    f.x1 = std::clamp(toIndex(maxX + reach, g.cellX) + 1, 0, g.n - 1);
    f.y0 = std::clamp(toIndex(minZ - reach, g.cellZ), 0, g.n - 1);
    f.y1 = std::clamp(toIndex(maxZ + reach, g.cellZ) + 1, 0, g.n - 1);
    const size_t count =
        static_cast<size_t>(f.x1 - f.x0 + 1) * static_cast<size_t>(f.y1 - f.y0 + 1);
    f.dist.assign(count, std::numeric_limits<float>::infinity());
    f.height.assign(count, 0.0f);
    const size_t segments = line.size() > 1 ? line.size() - 1 : 1;
    for (size_t i = 0; i < segments; ++i) {
        const Vector3& a = line[i];
        const Vector3& b = line[std::min(i + 1, line.size() - 1)];
        const Vector2 ab(b.x - a.x, b.z - a.z);
        const float abLen2 = glm::dot(ab, ab);
        const int sx0 = std::max(f.x0, toIndex(std::min(a.x, b.x) - reach, g.cellX));
        const int sx1 = std::min(f.x1, toIndex(std::max(a.x, b.x) + reach, g.cellX) + 1);
        const int sy0 = std::max(f.y0, toIndex(std::min(a.z, b.z) - reach, g.cellZ));
        const int sy1 = std::min(f.y1, toIndex(std::max(a.z, b.z) + reach, g.cellZ) + 1);
        for (int y = sy0; y <= sy1; ++y) {
            const float pz = static_cast<float>(y) * g.cellZ;
            for (int x = sx0; x <= sx1; ++x) {
                const Vector2 ap(static_cast<float>(x) * g.cellX - a.x, pz - a.z);
                const float t =
                    abLen2 > 0.0f ? std::clamp(glm::dot(ap, ab) / abLen2, 0.0f, 1.0f) : 0.0f;
                const float d = glm::length(ap - ab * t);
                const size_t k = f.index(x, y);
                if (d < f.dist[k]) {
                    f.dist[k] = d;
                    f.height[k] = a.y + (b.y - a.y) * t;
                }
            }
        }
    }
    return f;
}

std::vector<CarveLine> carveLines(const HillWorldLayout& layout, float cell) {
    std::vector<CarveLine> lines;
    CarveLine hub;
    hub.fine = hub.coarse = {layout.hub.position};
    hub.bed = layout.hub.radius + cell * 1.42f;
    lines.push_back(std::move(hub));
    const RoadMeshSettings mesh;
    for (const HillRoad& road : layout.roads) {
        CarveLine line;
        for (const RoadStation& st : sampleRoadCentreline(road.points, 2.0f)) {
            line.fine.push_back(st.position);
        }
        for (size_t i = 0; i < line.fine.size(); i += 4) {
            line.coarse.push_back(line.fine[i]);
        }
        if (line.coarse.back() != line.fine.back()) {
            line.coarse.push_back(line.fine.back());
        }
        // Every heightmap cell that touches the road or its kerbs lies wholly in the bed, so
        // the ground between samples cannot rise through the road.
        line.bed = road.width * 0.5f + mesh.kerbWidth + cell * 1.42f;
        lines.push_back(std::move(line));
    }
    return lines;
}

float noise(float x, float z, int octaves, uint64_t seed) {
    return engine::tilingValueNoise(x, z, kNoisePeriod, octaves, seed);
}

// Sharp-crested ranges in 0..1.
float ridges(float x, float z, uint64_t seed) {
    float sum = 0.0f;
    float amplitude = 0.55f;
    float weight = 1.0f;
    for (int o = 0; o < 4; ++o) {
        const float n = 1.0f - std::abs(noise(x, z, 1, seed + o * 131u) * 2.0f - 1.0f);
        const float r = n * n * weight;
        sum += r * amplitude;
        weight = std::clamp(r * 1.6f, 0.0f, 1.0f);
        x *= 2.03f;
        z *= 2.03f;
        amplitude *= 0.5f;
    }
    return std::clamp(sum / 0.9f, 0.0f, 1.0f);
}

// The valley floor as the roads see it: the height of the roads nearby, weighted by inverse
// distance, on a coarse grid; and how far from any road each node is, as 0 (near) to 1 (far).
struct Macro {
    int nodes = kMacroNodes;
    std::vector<float> height;
    std::vector<float> remote;

    void sample(float u, float v, float& h, float& far) const {
        const float fx = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(nodes - 1);
        const float fy = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(nodes - 1);
        const int ix = std::min(static_cast<int>(fx), nodes - 2);
        const int iy = std::min(static_cast<int>(fy), nodes - 2);
        const float tx = fx - static_cast<float>(ix);
        const float ty = fy - static_cast<float>(iy);
        auto lerp2 = [&](const std::vector<float>& a) {
            auto at = [&](int x, int y) { return a[static_cast<size_t>(y * nodes + x)]; };
            const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
            const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
            return top + (bottom - top) * ty;
        };
        h = lerp2(height);
        far = lerp2(remote);
    }
};

Macro valleyFloor(const std::vector<CarveLine>& lines, const Vector3& size) {
    std::vector<Vector3> anchors;
    for (const CarveLine& line : lines) {
        for (size_t i = 0; i < line.coarse.size(); i += 4) {
            anchors.push_back(line.coarse[i]);
        }
    }
    Macro m;
    m.height.resize(static_cast<size_t>(m.nodes * m.nodes));
    m.remote.resize(m.height.size());
    for (int y = 0; y < m.nodes; ++y) {
        for (int x = 0; x < m.nodes; ++x) {
            const float px = size.x * static_cast<float>(x) / static_cast<float>(m.nodes - 1);
            const float pz = size.z * static_cast<float>(y) / static_cast<float>(m.nodes - 1);
            double sum = 0.0;
            double weights = 0.0;
            float nearest = std::numeric_limits<float>::infinity();
            for (const Vector3& a : anchors) {
                const float d2 = (a.x - px) * (a.x - px) + (a.z - pz) * (a.z - pz);
                const double q = static_cast<double>(d2) + 6400.0;
                const double w = 1.0 / (q * std::sqrt(q));
                sum += w * a.y;
                weights += w;
                nearest = std::min(nearest, d2);
            }
            const size_t k = static_cast<size_t>(y * m.nodes + x);
            m.height[k] = static_cast<float>(sum / weights);
            m.remote[k] = smoothstep(200.0f, 900.0f, std::sqrt(nearest));
        }
    }
    return m;
}

// How much of the high ranges stands at a place: along the far (north) edge and the east side
// of the northern half.
float rangeMask(float x, float z, const Vector3& size) {
    const float u = x / size.x;
    const float v = z / size.z;
    const float north = smoothstep(0.74f, 0.9f, v);
    const float east = smoothstep(0.86f, 0.97f, u) * smoothstep(0.35f, 0.5f, v);
    return std::max(north, east);
}

void naturalGround(Grid& g, const HillWorldLayout& layout, const Macro& macro, uint64_t seed) {
    const Vector3& size = layout.size;
    for (int y = 0; y < g.n; ++y) {
        for (int x = 0; x < g.n; ++x) {
            const float px = static_cast<float>(x) * g.cellX;
            const float pz = static_cast<float>(y) * g.cellZ;
            float floor = 0.0f;
            float far = 0.0f;
            macro.sample(px / size.x, pz / size.z, floor, far);
            const float regional = 125.0f + 140.0f * noise(px / 900.0f, pz / 900.0f, 2, seed);
            const float hills = (noise(px / 260.0f, pz / 260.0f, 4, seed + 7) - 0.5f) * 2.0f;
            float h = floor + (regional - floor) * far + hills * (55.0f + 150.0f * far);
            const float mask = rangeMask(px, pz, size) * far;
            if (mask > 0.0f) {
                h += mask * (600.0f + 1450.0f * ridges(px / 1100.0f, pz / 1100.0f, seed + 11));
            }
            // Only the lake lies below the water; hollows elsewhere fill up to dry ground.
            g.at(x, y) = smax(h, layout.waterLevel + 4.0f, 3.0f);
        }
    }
}

void lakeBasin(Grid& g, const HillWorldLayout& layout) {
    const HillLake& lake = layout.lake;
    const float reach = lake.radius * 1.8f;
    for (int y = 0; y < g.n; ++y) {
        const float pz = static_cast<float>(y) * g.cellZ;
        if (std::abs(pz - lake.center.y) > reach) {
            continue;
        }
        for (int x = 0; x < g.n; ++x) {
            const float px = static_cast<float>(x) * g.cellX;
            const float r = std::hypot(px - lake.center.x, pz - lake.center.y) / lake.radius;
            if (r > 1.8f) {
                continue;
            }
            // The water's edge at the radius: a shelving bed inside, a bank rising ever steeper
            // outside, so the basin fades out well before its reach.
            const float out = std::max(r - 1.0f, 0.0f) * lake.radius;
            const float bowl = r < 1.0f ? layout.waterLevel - lake.depth * (1.0f - r * r)
                                        : layout.waterLevel + 0.25f * out + 0.004f * out * out;
            g.at(x, y) = smin(g.at(x, y), bowl, 8.0f);
        }
    }
}

// Ground beside a bed, held within a widening cone about the bed's height.
float coneClamp(float h, float bedHeight, float beyond) {
    const float bound = kConeSlope * beyond + kConeCurve * beyond * beyond;
    const float k = std::clamp(0.3f * beyond, 0.05f, 6.0f);
    return smin(smax(h, bedHeight - bound, k), bedHeight + bound, k);
}

// Each piece of the centreline holds the ground in its own cone in turn. Taking the pieces one
// by one (rather than the nearest piece only) keeps the ground continuous where legs of a
// winding road at different heights both reach.
void carveCones(Grid& g, const CarveLine& line) {
    const float reach = line.bed + kConeReach;
    const size_t pieces = line.coarse.size() > 1 ? line.coarse.size() - 1 : 1;
    for (size_t i = 0; i < pieces; ++i) {
        const Vector3& a = line.coarse[i];
        const Vector3& b = line.coarse[std::min(i + 1, line.coarse.size() - 1)];
        const Vector2 ab(b.x - a.x, b.z - a.z);
        const float abLen2 = glm::dot(ab, ab);
        const int x0 =
            std::max(0, static_cast<int>(std::floor((std::min(a.x, b.x) - reach) / g.cellX)));
        const int x1 =
            std::min(g.n - 1, static_cast<int>(std::ceil((std::max(a.x, b.x) + reach) / g.cellX)));
        const int y0 =
            std::max(0, static_cast<int>(std::floor((std::min(a.z, b.z) - reach) / g.cellZ)));
        const int y1 =
            std::min(g.n - 1, static_cast<int>(std::ceil((std::max(a.z, b.z) + reach) / g.cellZ)));
        for (int y = y0; y <= y1; ++y) {
            const float pz = static_cast<float>(y) * g.cellZ;
            for (int x = x0; x <= x1; ++x) {
                const Vector2 ap(static_cast<float>(x) * g.cellX - a.x, pz - a.z);
                const float t =
                    abLen2 > 0.0f ? std::clamp(glm::dot(ap, ab) / abLen2, 0.0f, 1.0f) : 0.0f;
                const Vector2 off = ap - ab * t;
                const float d2 = glm::dot(off, off);
                if (d2 >= reach * reach) {
                    continue;
                }
                const float d = std::sqrt(d2);
                float& h = g.at(x, y);
                const float bed = a.y + (b.y - a.y) * t - kRoadBedDepth;
                const float beyond = std::max(0.0f, d - line.bed);
                // Well inside the cone nothing changes.
                if (std::abs(h - bed) + 6.0f < kConeSlope * beyond) {
                    continue;
                }
                const float clamped = coneClamp(h, bed, beyond);
                h += (clamped - h) * (1.0f - smoothstep(reach - 40.0f, reach, d));
            }
        }
    }
}

void carveBed(Grid& g, const CarveLine& line) {
    const float reach = line.bed + 2.0f * std::max(g.cellX, g.cellZ);
    const NearestField f = nearestField(g, line.fine, reach);
    for (int y = f.y0; y <= f.y1; ++y) {
        for (int x = f.x0; x <= f.x1; ++x) {
            const size_t k = f.index(x, y);
            const float d = f.dist[k];
            if (d >= reach) {
                continue;
            }
            const float bed = f.height[k] - kRoadBedDepth;
            float& h = g.at(x, y);
            h = d <= line.bed ? bed : coneClamp(h, bed, d - line.bed);
        }
    }
}

std::vector<engine::TerrainLayer> paintedLayers(uint64_t seed) {
    struct Look {
        engine::Color color;
        float variation;
        float tile;
    };
    // Grass, rock, snow, sand.
    const Look looks[] = {
        {{0.30f, 0.47f, 0.20f}, 0.20f, 12.0f},
        {{0.45f, 0.42f, 0.38f}, 0.32f, 18.0f},
        {{0.92f, 0.94f, 0.97f}, 0.08f, 20.0f},
        {{0.76f, 0.69f, 0.50f}, 0.15f, 10.0f},
    };
    std::vector<engine::TerrainLayer> layers;
    uint64_t s = seed * 31u;
    for (const Look& look : looks) {
        engine::TerrainLayer layer;
        layer.diffuseTexture =
            engine::makeNoiseTexture(128, look.color, look.variation, 8.0f, 4, ++s);
        layer.normalMapTexture = engine::makeNoiseNormalMap(128, 0.5f, 8.0f, s);
        layer.tileSize = {look.tile, look.tile};
        layers.push_back(std::move(layer));
    }
    return layers;
}

void paint(engine::TerrainData& data, float waterLevel, uint64_t seed) {
    data.setTerrainLayers(paintedLayers(seed));
    // Slope once per height sample, read bilinearly per texel.
    const int n = data.heightmapResolution();
    std::vector<float> upright(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            upright[static_cast<size_t>(y) * static_cast<size_t>(n) + x] =
                data.sampleNormal(x, y).y;
        }
    }
    const int a = data.alphamapResolution();
    std::vector<float> weights(static_cast<size_t>(a) * static_cast<size_t>(a) * 4);
    for (int y = 0; y < a; ++y) {
        for (int x = 0; x < a; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(a);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(a);
            const float h = data.getInterpolatedHeight(u, v);
            const float fx = u * static_cast<float>(n - 1);
            const float fy = v * static_cast<float>(n - 1);
            const int ix = std::min(static_cast<int>(fx), n - 2);
            const int iy = std::min(static_cast<int>(fy), n - 2);
            const float tx = fx - static_cast<float>(ix);
            const float ty = fy - static_cast<float>(iy);
            const float* row0 = &upright[static_cast<size_t>(iy) * static_cast<size_t>(n) + ix];
            const float* row1 = row0 + n;
            const float up = (row0[0] + (row0[1] - row0[0]) * tx) * (1.0f - ty) +
                             (row1[0] + (row1[1] - row1[0]) * tx) * ty;
            const float steep = std::acos(std::clamp(up, -1.0f, 1.0f)) * engine::kRadToDeg;
            const float snow =
                smoothstep(1750.0f, 1950.0f, h) * (1.0f - smoothstep(50.0f, 65.0f, steep));
            const float rock =
                std::max(smoothstep(28.0f, 40.0f, steep), smoothstep(850.0f, 1000.0f, h)) *
                (1.0f - snow);
            const float ground = std::max(0.0f, 1.0f - snow - rock);
            const float sand =
                ground * (1.0f - smoothstep(waterLevel + 6.0f, waterLevel + 20.0f, h));
            float* w = &weights[(static_cast<size_t>(y) * static_cast<size_t>(a) +
                                 static_cast<size_t>(x)) *
                                4];
            w[0] = ground - sand;
            w[1] = rock;
            w[2] = snow;
            w[3] = sand;
        }
    }
    data.setAlphamaps(0, 0, a, a, 4, weights.data());
}

}  // namespace

std::shared_ptr<engine::TerrainData> makeHillWorldTerrain(const HillWorldLayout& layout,
                                                          const HillWorldTerrainSettings& s) {
    auto data = std::make_shared<engine::TerrainData>();
    data->setHeightmapResolution(s.resolution);
    data->setSize(layout.size);
    Grid g;
    g.n = data->heightmapResolution();
    g.cellX = layout.size.x / static_cast<float>(g.n - 1);
    g.cellZ = layout.size.z / static_cast<float>(g.n - 1);
    g.h.assign(static_cast<size_t>(g.n) * static_cast<size_t>(g.n), 0.0f);
    const uint64_t seed = layout.seed * 0x9e3779b97f4a7c15ull + s.seed;

    const std::vector<CarveLine> lines = carveLines(layout, std::max(g.cellX, g.cellZ));
    naturalGround(g, layout, valleyFloor(lines, layout.size), seed);
    lakeBasin(g, layout);
    for (const CarveLine& line : lines) {
        carveCones(g, line);
    }
    // Beds last, so no neighbour's cutting can reach into one; the hub's plaza (the first
    // line) after the roads that leave it, so it stays level where the vehicles stand.
    for (size_t i = 1; i < lines.size(); ++i) {
        carveBed(g, lines[i]);
    }
    carveBed(g, lines.front());

    const float top = layout.size.y;
    for (float& h : g.h) {
        h = std::clamp(h / top, 0.0f, 1.0f);
    }
    data->setHeights(0, 0, g.n, g.n, g.h.data());
    if (s.paint) {
        data->setAlphamapResolution(s.alphamapResolution);
        paint(*data, layout.waterLevel, seed);
    }
    return data;
}

}  // namespace game

// The row loops of this file select between values formed unconditionally. Under GCC's default
// -ftrapping-math a division or product used only on one side of a select may not be
// speculated, and under -fmath-errno a square root keeps a branch for errno, so those loops
// would stay scalar. Nothing here reads floating-point exception flags or errno, and neither
// flag changes a result (no reassociation, no contraction). Clang assumes neither by default.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math", "no-math-errno")
#endif

#include "rendering/terrain/alpha_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/render/assets/terrain_data.h"
#include "rendering/terrain/perlin_noise.h"

namespace Groundcoat {
namespace {

// Squares the base once per exponent bit and multiplies in the powers whose bit is set: exponent
// 5, binary 101, takes base and base to the fourth. Exponent 0 returns 1 for any base.
float intPow(float base, int exponent) {
    const bool invert = exponent < 0;
    // Widened to 64 bits before negating, because the lowest int has no positive counterpart in 32
    // bits.
    unsigned e = static_cast<unsigned>(invert ? -static_cast<int64_t>(exponent) : exponent);
    float result = 1.0f;
    while (e != 0) {
        if ((e & 1u) != 0) {
            result *= base;
        }
        base *= base;
        e >>= 1u;
    }
    // A base of 0 with a negative exponent gives infinity here, which paintRow's weight filter
    // later turns into 0.
    return invert ? 1.0f / result : result;
}

// The upper bound for accepting a weight or sum; infinity compares greater and so fails it.
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// Branch-free (and NaN-preserving, as std::clamp is) so the row loops stay straight.
float clamp01(float v) {
    const float low = v < 0.0f ? 0.0f : v;
    return low > 1.0f ? 1.0f : low;
}

int clampIndex(int v, int count) {
    // Rounding to the nearest sample can land one past the end: index 7 of 8 with 3 samples is
    // 2.625, which rounds to 3 while the last sample is 2.
    return std::clamp(v, 0, count - 1);
}

// The thresholds of a row's group shares, read once per paint.
struct ShareSettings {
    // rl and ru bound the rock slope blend, sl and su the snow one. snowFull is snowLevel plus the
    // boundary height, where the snow's rise starts from 0. paintRow fills these by position, so
    // their order matters.
    float rl, ru, top, bandStart, bandWidth, L, B, snowLevel, snowFull, su, sl, snowBand;
};

// Per texel: the rock, grass, sand and snow factors from height, slope and which groups weigh
// in. Every quotient and product is formed unconditionally and then selected, and the arrays
// never overlap, so the loop has no branches and vectorises.
void shareRow(const ShareSettings& c, size_t n, const float* __restrict h,
              const float* __restrict s, const float* __restrict hasRock,
              const float* __restrict hasGrass, const float* __restrict hasSand,
              const float* __restrict hasSnow, float* __restrict rockF, float* __restrict grassF,
              float* __restrict sandF, float* __restrict snowF) {
    const float rl = c.rl, ru = c.ru, top = c.top, bandStart = c.bandStart;
    const float bandWidth = c.bandWidth, L = c.L, B = c.B, snowLevel = c.snowLevel;
    const float snowFull = c.snowFull, su = c.su, sl = c.sl, snowBand = c.snowBand;
    for (size_t i = 0; i < n; ++i) {
        const float hv = h[i];
        const float sv = s[i];
        const bool band = hv > bandStart;
        // The single & evaluates both comparisons, where && could bring back a branch.
        const bool ground = (sv < ru) & (hv <= top);
        const bool sloped = ground & (sv > rl);
        // With equal limits this divides by zero, but no slope is then both above rl and below ru,
        // so sloped is false and the value is dropped.
        const float k = (sv - rl) / (ru - rl);
        const float oneMinusK = 1.0f - k;
        const float keep = sloped ? oneMinusK : 1.0f;
        // A bank height of 0 is harmless for the same reason: no height is above L and yet not
        // above L + B, so the quotient is not selected.
        const float bank = (hv - L) / B;
        const float oneMinusBank = 1.0f - bank;
        // Rock counts from the lower slope limit up, or anywhere in the altitude band. It takes
        // the blend k on sloped ground and 1 elsewhere.
        float rock = ((sv >= rl) | band) ? (sloped ? k : 1.0f) : 0.0f;
        const bool aboveBank = hv > L + B;
        const bool aboveWater = hv > L;
        const float grassShare = aboveBank ? 1.0f : (aboveWater ? bank : 0.0f);
        const float sandShare = !aboveWater ? 1.0f : (!aboveBank ? oneMinusBank : 0.0f);
        // Steep or high texels, where ground is false, get no grass or sand at all.
        float grass = (ground ? grassShare : 0.0f) * keep;
        float sand = (ground ? sandShare : 0.0f) * keep;

        // Falls from 1 at bandStart to 0 at the top. With a width of 0, a height above bandStart
        // gives minus infinity, which clamps to 0.
        const float f = clamp01(1.0f - (hv - bandStart) / bandWidth);
        grass *= band ? f : 1.0f;
        sand *= band ? f : 1.0f;
        // A normalised group sums to 1 and an unusable one to 0, so share times flag equals the
        // sum of that group's scaled weights. This spares a pass over its textures.
        const float gs = grass * hasGrass[i];
        const float ds = sand * hasSand[i];
        const float t = rock * hasRock[i];
        // Makes rock fill what grass and sand leave: with gs 0.75, ds 0 and t 1 it is 0.25. When t
        // is 0 the quotient is undefined, and hasShare below keeps it out.
        const float rescale = (1.0f - gs - ds - t) / t + 1.0f;
        const bool hasShare = t > 0.0f;
        rock *= (band & hasShare) ? rescale : 1.0f;

        const bool snowOn = (hv > snowLevel) & (sv < su);
        // Thins from 1 at sl to 0 at su: limits 40 and 60 with a slope of 45 give 0.75. Equal
        // limits divide by zero, but then no slope passes both thins and snowOn.
        const float thinning = (su - sv) / (su - sl);
        const bool thins = sv > sl;
        const float angle = thins ? thinning : 1.0f;
        const float rise = clamp01((hv - snowFull) / snowBand);
        const float snowShare = angle * rise;
        const float snow = snowOn ? snowShare : 0.0f;
        // Uses the flag so that an empty snow group takes nothing from the others, even where the
        // snow factor is above 0.
        const float left = clamp01(1.0f - snow * hasSnow[i]);
        const float rest = snowOn ? left : 1.0f;
        rockF[i] = rock * rest;
        grassF[i] = grass * rest;
        sandF[i] = sand * rest;
        snowF[i] = snow;
    }
}

// The normal at each texel of a row, before normalising, mixed as TerrainData does (along x on
// both sides, then along z).
void normalMixRow(size_t n, const int* __restrict cell, const float* __restrict frac,
                  const float* __restrict x0, const float* __restrict y0,
                  const float* __restrict z0, const float* __restrict x1,
                  const float* __restrict y1, const float* __restrict z1, float tz,
                  float* __restrict mixX, float* __restrict mixY, float* __restrict mixZ) {
    // Both rows are multiplied in even when tz is 0, and zero times NaN is NaN, so samples with no
    // weight must still hold finite numbers.
    const float uz = 1.0f - tz;
    for (size_t i = 0; i < n; ++i) {
        const int c = cell[i];
        const float tx = frac[i];
        const float ux = 1.0f - tx;
        // Reads c + 1 as well, so a cell index may be at most the resolution minus 2.
        const float ax = x0[c] * ux + x0[c + 1] * tx;
        const float ay = y0[c] * ux + y0[c + 1] * tx;
        const float az = z0[c] * ux + z0[c + 1] * tx;
        const float bx = x1[c] * ux + x1[c + 1] * tx;
        const float by = y1[c] * ux + y1[c + 1] * tx;
        const float bz = z1[c] * ux + z1[c + 1] * tx;
        mixX[i] = ax * uz + bx * tz;
        mixY[i] = ay * uz + by * tz;
        mixZ[i] = az * uz + bz * tz;
    }
}

void scaleRow(size_t n, const float* __restrict factor, float* __restrict w) {
    for (size_t i = 0; i < n; ++i) {
        w[i] *= factor[i];
    }
}

// The map holds a texel's layers side by side; with the layer count fixed at compile time the
// per-texel loop unrolls and the stores run in order.
template <size_t S>
void interleaveFixed(size_t n, const float* const* source, float* __restrict out) {
    // S must not exceed the number of entries in source; interleaveRow passes its stride, which is
    // the length of that list.
    const float* rows[S];
    for (size_t l = 0; l < S; ++l) {
        rows[l] = source[l];
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t l = 0; l < S; ++l) {
            // With three layers, layer 1 of texel 2 goes to index 2 * 3 + 1 = 7.
            out[i * S + l] = rows[l][i];
        }
    }
}

void interleaveRow(size_t n, size_t stride, const float* const* source, float* out) {
    switch (stride) {
        case 1:
            return interleaveFixed<1>(n, source, out);
        case 2:
            return interleaveFixed<2>(n, source, out);
        case 3:
            return interleaveFixed<3>(n, source, out);
        case 4:
            return interleaveFixed<4>(n, source, out);
        case 5:
            return interleaveFixed<5>(n, source, out);
        case 6:
            return interleaveFixed<6>(n, source, out);
        case 7:
            return interleaveFixed<7>(n, source, out);
        case 8:
            return interleaveFixed<8>(n, source, out);
        // Takes more than eight layers with the same result, and writes nothing when the stride is
        // 0.
        default:
            for (size_t i = 0; i < n; ++i) {
                for (size_t l = 0; l < stride; ++l) {
                    out[i * stride + l] = source[l][i];
                }
            }
    }
}

}  // namespace

// One scratch set per pool thread. Each row picks its set by worker index, so rows painted at the
// same time don't write to the same buffers.
AlphaPainter::AlphaPainter(int threads) : pool_(threads) {
    scratch_.resize(static_cast<size_t>(pool_.threadCount()));
}

// Sample normals as TerrainData::sampleNormal gives them, for the samples the map reads, then
// every texel's height and slope; normals that only ever get a zero interpolation weight stay
// finite.
void AlphaPainter::readTerrain(const engine::TerrainData& data, const AlphaMapShape& shape) {
    const int r = shape.heightmapResolution;
    const size_t rs = static_cast<size_t>(r);
    const engine::Vector3 size = data.size();
    const std::span<const float> heights = data.heights();
    // Unread samples only need to be finite, so a read of the same size keeps the arrays.
    if (normalX_.size() != rs * rs) {
        // Zeros are finite, which is what normalMixRow needs from samples that are never computed.
        normalX_.assign(rs * rs, 0.0f);
        normalY_.assign(rs * rs, 0.0f);
        normalZ_.assign(rs * rs, 0.0f);
    }

    // Flags the samples that interpolation along one axis will weigh: with 5 samples and 8 texels,
    // texel 3 falls at 1.5 and marks samples 1 and 2, while texel 2 falls exactly on 1 and marks
    // that alone. The formula must match the cell and fraction ones below and in texelRow, or a
    // row would mix in a normal that was not computed.
    const auto mark = [&](std::vector<char>& used, int count) {
        used.assign(rs, 0);
        const float last = static_cast<float>(r - 1);
        for (int k = 0; k < count; ++k) {
            const float f =
                std::clamp(static_cast<float>(k) / static_cast<float>(count), 0.0f, 1.0f) * last;
            // Stops at the second to last sample so that the neighbour at c + 1 exists; the
            // resolution must be at least 2.
            const int c = std::min(static_cast<int>(f), r - 2);
            used[static_cast<size_t>(c)] = 1;
            if (f - static_cast<float>(c) != 0.0f) {
                used[static_cast<size_t>(c) + 1] = 1;
            }
        }
    };
    // The map's height runs along x and its width along z, hence the crossed names.
    mark(usedX_, shape.height);
    mark(usedZ_, shape.width);

    const float last = static_cast<float>(r - 1);
    // r samples span r - 1 cells, so 5 samples over a size of 100 are 25 apart.
    const float cellX = size.x / static_cast<float>(r - 1);
    const float cellZ = size.z / static_cast<float>(r - 1);
    const float* hs = heights.data();
    // Each task writes the normals of its own sample row and only reads the shared heights and
    // flags, so rows need no locking.
    pool_.run(r, [&](int, int y) {
        if (usedZ_[static_cast<size_t>(y)] == 0) {
            return;
        }
        // Neighbours are clamped at the borders, where the difference spans one cell instead of
        // two. The divisions below use y1 - y0 and x1 - x0 to allow for that.
        const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, r - 1);
        const float* row = hs + static_cast<size_t>(y) * rs;
        const float* up = hs + static_cast<size_t>(y1) * rs;
        const float* down = hs + static_cast<size_t>(y0) * rs;
        const size_t at = static_cast<size_t>(y) * rs;
        float* outX = normalX_.data() + at;
        float* outY = normalY_.data() + at;
        float* outZ = normalZ_.data() + at;
        for (int x = 0; x < r; ++x) {
            if (usedX_[static_cast<size_t>(x)] == 0) {
                continue;
            }
            const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, r - 1);
            const float dx = (row[x1] - row[x0]) * size.y / (cellX * static_cast<float>(x1 - x0));
            const float dz = (up[x] - down[x]) * size.y / (cellZ * static_cast<float>(y1 - y0));
            // The y part of 1 keeps the length at 1 or more before normalising, so flat ground
            // gives a straight up normal and not a division by zero.
            const engine::Vector3 nv = glm::normalize(engine::Vector3(-dx, 1.0f, -dz));
            outX[x] = nv.x;
            outY[x] = nv.y;
            outZ[x] = nv.z;
        }
    });
    // Heights use the nearest sample, while slopes interpolate between two, so the x axis needs
    // both this table and the cell and fraction tables below. They are built once here because
    // they are the same for all map rows.
    sampleX_.resize(static_cast<size_t>(shape.height));
    for (int i = 0; i < shape.height; ++i) {
        sampleX_[static_cast<size_t>(i)] = clampIndex(heightSampleIndex(i, shape.height, r), r);
    }
    cellX_.resize(static_cast<size_t>(shape.height));
    fracX_.resize(static_cast<size_t>(shape.height));
    for (int i = 0; i < shape.height; ++i) {
        const float fx =
            std::clamp(static_cast<float>(i) / static_cast<float>(shape.height), 0.0f, 1.0f) * last;
        // Capped like the marking above, so normalMixRow can read the next sample too.
        const int ix = std::min(static_cast<int>(fx), r - 2);
        cellX_[static_cast<size_t>(i)] = ix;
        fracX_[static_cast<size_t>(i)] = fx - static_cast<float>(ix);
    }
    sampleZ_.resize(static_cast<size_t>(shape.width));
    for (int j = 0; j < shape.width; ++j) {
        sampleZ_[static_cast<size_t>(j)] = clampIndex(heightSampleIndex(j, shape.width, r), r);
    }

    const size_t texels = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
    texelHeight_.resize(texels);
    texelSlope_.resize(texels);
    // Must come after the normals run has finished, since a map row reads normals from two sample
    // rows that other workers may have written.
    pool_.run(shape.width, [&](int worker, int j) {
        texelRow(shape, j, heights, size.y, scratch_[static_cast<size_t>(worker)]);
    });
}

// Heights and steepness of one map row, the way TerrainData samples them.
void AlphaPainter::texelRow(const AlphaMapShape& shape, int j, std::span<const float> heights,
                            float heightScale, RowScratch& scratch) {
    const int wa = shape.width;
    const int r = shape.heightmapResolution;
    const size_t n = static_cast<size_t>(shape.height);
    // Row j starts at j * n, the layout paintRow uses to read these arrays back.
    float* const h = texelHeight_.data() + static_cast<size_t>(j) * n;
    float* const s = texelSlope_.data() + static_cast<size_t>(j) * n;
    const float* heightRow =
        heights.data() +
        static_cast<size_t>(sampleZ_[static_cast<size_t>(j)]) * static_cast<size_t>(r);
    for (size_t i = 0; i < n; ++i) {
        // The stored heights are fractions of the terrain's height, so they are scaled to the
        // units of the layer and water limits.
        h[i] = heightRow[sampleX_[i]] * heightScale;
    }
    const float last = static_cast<float>(r - 1);
    const float fz = std::clamp(static_cast<float>(j) / static_cast<float>(wa), 0.0f, 1.0f) * last;
    // Finds the pair of sample rows around this map row: with 5 samples, a width of 8 and j 3, fz
    // is 1.5, so iz is 1 and tz 0.5.
    const int iz = std::min(static_cast<int>(fz), r - 2);
    const float tz = fz - static_cast<float>(iz);
    const size_t z0 = static_cast<size_t>(iz) * static_cast<size_t>(r);
    const size_t z1 = z0 + static_cast<size_t>(r);
    scratch.mixX.resize(n);
    scratch.mixY.resize(n);
    scratch.mixZ.resize(n);
    const float* const mx = scratch.mixX.data();
    const float* const my = scratch.mixY.data();
    const float* const mz = scratch.mixZ.data();
    normalMixRow(n, cellX_.data(), fracX_.data(), normalX_.data() + z0, normalY_.data() + z0,
                 normalZ_.data() + z0, normalX_.data() + z1, normalY_.data() + z1,
                 normalZ_.data() + z1, tz, scratch.mixX.data(), scratch.mixY.data(),
                 scratch.mixZ.data());
    for (size_t i = 0; i < n; ++i) {
        const float d = mx[i] * mx[i] + my[i] * my[i] + mz[i] * mz[i];
        // Slope needs just the y part of the normalised mix, so x and z serve only for the length.
        // A mix of (-1, 1, 0) gives 0.707, which is 45 degrees.
        const float up = my[i] * (1.0f / std::sqrt(d));
        // Rounding can push the value slightly past 1, where acos would return NaN; the clamp
        // prevents that.
        s[i] = std::acos(std::clamp(up, -1.0f, 1.0f)) * engine::kRadToDeg;
    }
}

void AlphaPainter::paint(const SurfaceLayers& layers, const Water& water,
                         const engine::TerrainData& data, std::vector<float>& map) {
    const AlphaMapShape shape = alphaMapShape(data);
    // Every entry is written below, so a repaint of the same size never clears the map first.
    map.resize(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height) *
               static_cast<size_t>(shape.layers));
    // The layer count is left out because heights and slopes don't depend on it.
    const bool sameShape = readShape_.width == shape.width && readShape_.height == shape.height &&
                           readShape_.heightmapResolution == shape.heightmapResolution;
    // A repaint with new textures or water levels but unchanged heights skips the terrain read and
    // reuses the stored heights and slopes. The version and shape are recorded after the read, so
    // they describe what the arrays hold.
    if (data.heightsVersion() != readVersion_ || !sameShape) {
        readTerrain(data, shape);
        readVersion_ = data.heightsVersion();
        readShape_ = shape;
    }
    const WeightRanges ranges = weightRanges(layers);
    pool_.run(shape.width, [&](int worker, int j) {
        // Rows cover separate stretches of the map, so workers can write without locks.
        float* row = map.data() + static_cast<size_t>(j) * static_cast<size_t>(shape.height) *
                                      static_cast<size_t>(shape.layers);
        paintRow(layers, water, ranges, shape, j, scratch_[static_cast<size_t>(worker)], row);
    });
}

// Paints one map row in stages: texture weights, group normalising, group factors, then scaling
// and interleaving. It changes no member, only scratch and out, which lets several rows run at
// once.
void AlphaPainter::paintRow(const SurfaceLayers& layers, const Water& water,
                            const WeightRanges& ranges, const AlphaMapShape& shape, int j,
                            RowScratch& scratch, float* out) const {
    const int wa = shape.width;
    const size_t n = static_cast<size_t>(shape.height);
    scratch.coord.resize(n);
    // Texture by texture, n texels each, unlike the map's layout. Sized by ranges.total, so
    // textures past the map's layer count have room too and still count in their group's sum.
    scratch.weights.resize(n * static_cast<size_t>(ranges.total));
    scratch.factor.resize(n * 4);
    scratch.sum.resize(n * 4);
    const float* const h = texelHeight_.data() + static_cast<size_t>(j) * n;
    const float* const s = texelSlope_.data() + static_cast<size_t>(j) * n;

    // Each group: texture weights, then normalised; sum[g] is 1 where the group weighs in.
    const std::vector<SurfaceTexture>* lists[4] = {
        &layers.Rock.SurfaceTextures, &layers.Grass.SurfaceTextures, &layers.Sand.SurfaceTextures,
        &layers.Snow.SurfaceTextures};
    const int contrasts[4] = {layers.Rock.PerlinContrast, layers.Grass.PerlinContrast,
                              layers.Sand.PerlinContrast, layers.Snow.PerlinContrast};
    for (size_t g = 0; g < 4; ++g) {
        float* sum = scratch.sum.data() + g * n;
        std::fill(sum, sum + n, 0.0f);
        const auto& list = *lists[g];
        for (size_t t = 0; t < list.size(); ++t) {
            const SurfaceTexture& tex = list[t];
            float* w = scratch.weights.data() + (static_cast<size_t>(ranges.start[g]) + t) * n;
            if (tex.TextureMode == TextureModes::Fixed) {
                std::fill(w, w + n, tex.TextureOpacity);
            } else {
                // The first noise coordinate depends on j alone and so is fixed for the row; the
                // second varies with i. The order matches textureWeight, and swapping it would
                // turn the pattern.
                const PerlinLine line(noiseCoordinate(tex.PerlinLayer, j, tex.PerlinScale, wa));
                // Constant along the row, so it is raised once here while the noise is raised per
                // texel.
                const float opacity =
                    static_cast<float>(std::pow(tex.TextureOpacity, contrasts[g]));
                float* coord = scratch.coord.data();
                for (size_t i = 0; i < n; ++i) {
                    coord[i] =
                        noiseCoordinate(tex.PerlinLayer, static_cast<int>(i), tex.PerlinScale, wa);
                }
                line.sample(coord, w, static_cast<int>(n));
                const int c = contrasts[g];
                if (c == 1) {
                    for (size_t i = 0; i < n; ++i) {
                        w[i] *= opacity;
                    }
                } else if (c == 2) {
                    // The common contrast, as a straight loop; intPow gives the same square.
                    for (size_t i = 0; i < n; ++i) {
                        w[i] = w[i] * w[i] * opacity;
                    }
                } else {
                    for (size_t i = 0; i < n; ++i) {
                        // Contrast 0 turns the noise into 1, leaving the texture even.
                        w[i] = intPow(w[i], c) * opacity;
                    }
                }
            }
            if (tex.minHeightOn) {
                const float lo = tex.minHeight;
                const float edge = tex.minEdgeWidth;
                for (size_t i = 0; i < n; ++i) {
                    // The same fade as in textureWeight: with lo 10 and edge 4, height 11 gives
                    // 0.25. An edge of 0 may divide zero by zero, but inEdge and above can't then
                    // both hold, so the result is not used.
                    const float fade = clamp01((h[i] - lo) / edge);
                    const bool inEdge = h[i] < lo + edge;
                    const bool above = h[i] >= lo;
                    const float cut = above ? fade : 0.0f;
                    w[i] *= inEdge ? cut : 1.0f;
                }
            }
            if (tex.maxHeightOn) {
                const float hi = tex.maxHeight;
                const float edge = tex.maxEdgeWidth;
                for (size_t i = 0; i < n; ++i) {
                    // Mirrors the lower limit: with hi 50 and edge 10, height 45 keeps half, and
                    // anything above 50 is cut to 0.
                    const float fade = clamp01((hi - h[i]) / edge);
                    const bool inEdge = h[i] > hi - edge;
                    const bool below = h[i] <= hi;
                    const float cut = below ? fade : 0.0f;
                    w[i] *= inEdge ? cut : 1.0f;
                }
            }
            // Comparisons rather than isfinite, so NaN fails them too and the loop vectorises.
            for (size_t i = 0; i < n; ++i) {
                const float v = w[i];
                w[i] = ((v > 0.0f) & (v <= kMaxFloat)) ? v : 0.0f;
                // Added after the filter, so one bad texture weight can't spoil the whole group's
                // sum.
                sum[i] += w[i];
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const float inverse = 1.0f / sum[i];
            // sum now holds the multiplier for the group: a total of 4 becomes 0.25, and an
            // unusable total becomes 0, which clears the group. The infinite inverse of a zero
            // total is dropped here.
            sum[i] = ((sum[i] > 0.0f) & (sum[i] <= kMaxFloat)) ? inverse : 0.0f;
        }
        for (size_t t = 0; t < list.size(); ++t) {
            float* w = scratch.weights.data() + (static_cast<size_t>(ranges.start[g]) + t) * n;
            for (size_t i = 0; i < n; ++i) {
                w[i] *= sum[i];
            }
        }
        // Turns the multiplier into a 1 or 0 flag for shareRow. It has to wait until the weights
        // above have been multiplied.
        for (size_t i = 0; i < n; ++i) {
            sum[i] = sum[i] > 0.0f ? 1.0f : 0.0f;
        }
    }

    // One factor per group and texel: the slope, bank, band and snow shares.
    const RockLayer& R = layers.Rock;
    const GrassLayer& G = layers.Grass;
    const SnowLayer& W = layers.Snow;
    const float rl = R.rockTerrainAngleLower;
    const float ru = R.rockTerrainAngleUpper;
    const float top = G.grassMaxAltitude;
    const float bandStart = G.grassMaxAltitude - G.grassBoundaryHeight;
    const float bandWidth = G.grassBoundaryHeight;
    const float L = water.waterLevel;
    const float B = water.waterBankHeight;
    const float snowLevel = W.snowLevel;
    const float snowFull = W.snowLevel + W.snowBoundaryHeight;
    const float su = W.snowMaxAngleUpper;
    const float sl = W.snowMaxAngleLower;
    // The flags and factors lie in the order rock, grass, sand, snow, the same as the group index
    // g. The pointer steps here and the g * n offsets below rely on it.
    const float* hasRock = scratch.sum.data();
    const float* hasGrass = hasRock + n;
    const float* hasSand = hasGrass + n;
    const float* hasSnow = hasSand + n;
    float* rockF = scratch.factor.data();
    float* grassF = rockF + n;
    float* sandF = grassF + n;
    float* snowF = sandF + n;
    const ShareSettings settings{rl,        ru,       top, bandStart, bandWidth,           L, B,
                                 snowLevel, snowFull, su,  sl,        W.snowBoundaryHeight};
    shareRow(settings, n, h, s, hasRock, hasGrass, hasSand, hasSnow, rockF, grassF, sandF, snowF);

    // Each layer's final row, then one pass that writes the texels' layers side by side.
    const size_t stride = static_cast<size_t>(shape.layers);
    // Only ever grows and is not written after that, so it stays all zeros and can stand in for
    // any missing layer.
    if (scratch.zero.size() < n) {
        scratch.zero.assign(n, 0.0f);
    }
    // Layers that no texture fills keep pointing at zeros, so they are written as 0 too. That
    // matters because paint does not clear the map.
    scratch.source.assign(stride, scratch.zero.data());
    for (size_t g = 0; g < 4; ++g) {
        const float* factor = scratch.factor.data() + g * n;
        for (size_t t = 0; t < lists[g]->size(); ++t) {
            const size_t layer = static_cast<size_t>(ranges.start[g]) + t;
            // More textures than map layers is allowed: the extra ones took part in normalising
            // but are not written, as in referencePointWeights.
            if (layer >= stride) {
                continue;
            }
            float* w = scratch.weights.data() + layer * n;
            // Scales in place, which is fine because the weights are rebuilt for each row.
            scaleRow(n, factor, w);
            scratch.source[layer] = w;
        }
    }
    interleaveRow(n, stride, scratch.source.data(), out);
}

}  // namespace Groundcoat

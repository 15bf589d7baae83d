/*
 * Stores terrain heights as normalised floats and layer weights as bytes, and answers height,
 * normal, slope and bounds queries from them. Heights are multiplied by size_.y only when read, so
 * resizing never rewrites the samples. Point queries go through cellAt to find a cell and then
 * blend its four corners. Block reads and writes go through blockInside first, so a rejected call
 * changes nothing. Every mutation ends by raising a version counter, which is how a user of the
 * data can tell that its own copy is stale.
 */
#include "engine/render/assets/terrain_data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// Both limits have the form 2^n + 1 (32 + 1 and 4096 + 1), so the doubling in
// setHeightmapResolution, which starts at the lower one, lands exactly on the upper one.
constexpr int kMinResolution = 33;
constexpr int kMaxResolution = 4097;

// Atomic because instances may be built on worker threads while others change elsewhere.
std::atomic<uint64_t> heightsSequence{0};

uint8_t weightToByte(float w) {
    // NaN fails both comparisons and stores 0.
    const float v = w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
    // Rounds to the nearest step instead of truncating: 0.5 becomes 127.5 and is stored as 128,
    // which reads back as about 0.502.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

// fetch_add hands each caller a different number, and that uniqueness is all that is needed, so
// relaxed ordering is enough. It does not publish the height data to other threads.
void TerrainData::heightsChanged() {
    heightsVersion_ = heightsSequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The arrays start empty, so both setters must run here to give them the size that the index
// arithmetic elsewhere assumes.
TerrainData::TerrainData() {
    setHeightmapResolution(kMinResolution);
    setAlphamapResolution(alphaResolution_);
}

void TerrainData::setHeightmapResolution(int resolution) {
    int r = kMinResolution;
    // Doubles the cell count, not the sample count, and so rounds up: a request for 100 goes 33,
    // 65, 129. Anything at or below 33 stays at 33.
    while (r < kMaxResolution && r < resolution) {
        r = (r - 1) * 2 + 1;
    }
    resolution_ = r;
    heights_.assign(static_cast<size_t>(r) * static_cast<size_t>(r), 0.0f);
    heightsChanged();
}

void TerrainData::setSize(const Vector3& size) {
    // The floor keeps every axis positive, since sampleNormal divides by the cell width and depth.
    size_ = glm::max(size, Vector3(1e-3f));
    // World heights and normals depend on the size, so a resize counts as a height change although
    // no sample moved.
    heightsChanged();
}

float TerrainData::sample(int x, int y) const {
    x = std::clamp(x, 0, resolution_ - 1);
    y = std::clamp(y, 0, resolution_ - 1);
    return heights_[static_cast<size_t>(y) * static_cast<size_t>(resolution_) +
                    static_cast<size_t>(x)];
}

float TerrainData::getHeight(int x, int y) const {
    return sample(x, y) * size_.y;
}

// Shared by heights and alpha maps, with limit as the side of the square map. A block with zero
// width or height passes if its corner is within 0..limit; reads then return an empty vector, the
// same result as a rejected block.
bool TerrainData::blockInside(int x, int y, int w, int h, int limit, const char* what) const {
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > limit || y + h > limit) {
        Log::engineError(std::string("terrain ") + what + " block (" + std::to_string(x) + ", " +
                         std::to_string(y) + ") " + std::to_string(w) + "x" + std::to_string(h) +
                         " leaves the " + std::to_string(limit) + "x" + std::to_string(limit) +
                         " map");
        return false;
    }
    return true;
}

std::vector<float> TerrainData::getHeights(int xBase, int yBase, int width, int height) const {
    std::vector<float> out;
    if (!blockInside(xBase, yBase, width, height, resolution_, "heights")) {
        return out;
    }
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(sample(xBase + x, yBase + y));
        }
    }
    return out;
}

bool TerrainData::setHeights(int xBase, int yBase, int width, int height, const float* heights) {
    if (!blockInside(xBase, yBase, width, height, resolution_, "heights")) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float v = heights[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(x)];
            // Source rows are packed at the block's width while destination rows are resolution_
            // apart. heightRange relies on the clamp, as its starting values assume samples within
            // 0..1.
            heights_[static_cast<size_t>(yBase + y) * static_cast<size_t>(resolution_) +
                     static_cast<size_t>(xBase + x)] = std::clamp(v, 0.0f, 1.0f);
        }
    }
    heightsChanged();
    return true;
}

TerrainData::Cell TerrainData::cellAt(float x, float y) const {
    const float last = static_cast<float>(resolution_ - 1);
    const float fx = std::clamp(x, 0.0f, 1.0f) * last;
    const float fy = std::clamp(y, 0.0f, 1.0f) * last;
    // The last sample has no neighbour beyond it, so the far edge belongs to the last cell. With
    // 33 samples, x = 1 gives fx = 32, ix = 31 and tx = 1, which keeps ix + 1 a valid index.
    const int ix = std::min(static_cast<int>(fx), resolution_ - 2);
    const int iy = std::min(static_cast<int>(fy), resolution_ - 2);
    return {ix, iy, fx - static_cast<float>(ix), fy - static_cast<float>(iy)};
}

float TerrainData::getInterpolatedHeight(float x, float y) const {
    const auto [ix, iy, tx, ty] = cellAt(x, y);
    // Blends along x on the two rows of the cell, then between the rows along z, and scales to
    // world height last.
    const float a = sample(ix, iy) + (sample(ix + 1, iy) - sample(ix, iy)) * tx;
    const float b = sample(ix, iy + 1) + (sample(ix + 1, iy + 1) - sample(ix, iy + 1)) * tx;
    return (a + (b - a) * ty) * size_.y;
}

Vector3 TerrainData::sampleNormal(int x, int y) const {
    const float cellX = size_.x / static_cast<float>(resolution_ - 1);
    const float cellZ = size_.z / static_cast<float>(resolution_ - 1);
    // On a border one neighbour is the sample itself, so the difference becomes one-sided;
    // dividing by x1 - x0 (1 there, 2 inside) keeps the slope right.
    const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, resolution_ - 1);
    const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, resolution_ - 1);
    const float dx =
        (sample(x1, y) - sample(x0, y)) * size_.y / (cellX * static_cast<float>(x1 - x0));
    const float dz =
        (sample(x, y1) - sample(x, y0)) * size_.y / (cellZ * static_cast<float>(y1 - y0));
    // For a surface y = h(x, z) the upward normal is (-dh/dx, 1, -dh/dz). With the default size
    // and 33 samples a cell is 31.25 wide, so a rise of 0.1 across two cells gives 60 / 62.5 =
    // 0.96, a slope of about 44 degrees.
    return glm::normalize(Vector3(-dx, 1.0f, -dz));
}

Vector3 TerrainData::getInterpolatedNormal(float x, float y) const {
    const auto [ix, iy, tx, ty] = cellAt(x, y);
    const Vector3 a = glm::mix(sampleNormal(ix, iy), sampleNormal(ix + 1, iy), tx);
    const Vector3 b = glm::mix(sampleNormal(ix, iy + 1), sampleNormal(ix + 1, iy + 1), tx);
    // Blending unit vectors shortens them, so the result is normalised again; getSteepness needs
    // unit length to read the angle from n.y.
    return glm::normalize(glm::mix(a, b, ty));
}

float TerrainData::getSteepness(float x, float y) const {
    const Vector3 n = getInterpolatedNormal(x, y);
    // Rounding can push n.y slightly past 1, where acos would return NaN.
    return std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRadToDeg;
}

void TerrainData::heightRange(int x0, int y0, int x1, int y1, float& lo, float& hi) const {
    // Starts from the opposite ends of the normalised range so that the first sample replaces
    // both; scaling waits until after the loop.
    lo = 1.0f;
    hi = 0.0f;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float h = sample(x, y);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    }
    lo *= size_.y;
    hi *= size_.y;
}

void TerrainData::setAlphamapResolution(int resolution) {
    alphaResolution_ = std::clamp(resolution, 16, 2048);
    const size_t texels =
        static_cast<size_t>(alphaResolution_) * static_cast<size_t>(alphaResolution_);
    // Discards existing weights instead of resampling them. Every texel then gets full weight on
    // layer 0, so its weights sum to 1.
    alpha_.assign(texels * static_cast<size_t>(alphaLayers_), 0);
    for (size_t i = 0; i < texels; ++i) {
        alpha_[i * static_cast<size_t>(alphaLayers_)] = 255;
    }
    ++alphaVersion_;
}

float TerrainData::alphamapWeight(int x, int y, int layer) const {
    x = std::clamp(x, 0, alphaResolution_ - 1);
    y = std::clamp(y, 0, alphaResolution_ - 1);
    if (layer < 0 || layer >= alphaLayers_) {
        return 0.0f;
    }
    return static_cast<float>(
               alpha_[(static_cast<size_t>(y) * static_cast<size_t>(alphaResolution_) +
                       static_cast<size_t>(x)) *
                          static_cast<size_t>(alphaLayers_) +
                      static_cast<size_t>(layer)]) /
           255.0f;
}

std::vector<float> TerrainData::getAlphamaps(int x, int y, int width, int height) const {
    std::vector<float> out;
    if (!blockInside(x, y, width, height, alphaResolution_, "alpha map")) {
        return out;
    }
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) *
                static_cast<size_t>(alphaLayers_));
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            for (int l = 0; l < alphaLayers_; ++l) {
                out.push_back(alphamapWeight(x + i, y + j, l));
            }
        }
    }
    return out;
}

bool TerrainData::setAlphamaps(int x, int y, int width, int height, int layers,
                               const float* weights) {
    // Checked before anything is read, because the layer count sets the stride through the
    // caller's array.
    if (layers != alphaLayers_) {
        Log::engineError("terrain alpha maps: " + std::to_string(layers) + " layers given, " +
                         std::to_string(alphaLayers_) + " expected");
        return false;
    }
    if (!blockInside(x, y, width, height, alphaResolution_, "alpha map")) {
        return false;
    }
    const size_t stride = static_cast<size_t>(alphaLayers_);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const size_t src =
                (static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)) *
                stride;
            const size_t dst = (static_cast<size_t>(y + j) * static_cast<size_t>(alphaResolution_) +
                                static_cast<size_t>(x + i)) *
                               stride;
            for (size_t l = 0; l < stride; ++l) {
                alpha_[dst + l] = weightToByte(weights[src + l]);
            }
        }
    }
    ++alphaVersion_;
    return true;
}

void TerrainData::setTerrainLayers(std::vector<TerrainLayer> layers) {
    layers_ = std::move(layers);
    // With no layers one weight channel still remains, so alpha_ is never empty and the stride is
    // never zero.
    const int count = std::max(1, static_cast<int>(layers_.size()));
    if (count != alphaLayers_) {
        const size_t texels =
            static_cast<size_t>(alphaResolution_) * static_cast<size_t>(alphaResolution_);
        std::vector<uint8_t> next(texels * static_cast<size_t>(count), 0);
        const int keep = std::min(count, alphaLayers_);
        for (size_t t = 0; t < texels; ++t) {
            for (int l = 0; l < keep; ++l) {
                // Each texel's weights sit side by side, so a new layer count moves all of them
                // and needs a fresh array. Going from 2 to 3 layers turns (200, 55) into (200, 55,
                // 0); going down to 1 leaves (200), with no rescaling to 255.
                next[t * static_cast<size_t>(count) + static_cast<size_t>(l)] =
                    alpha_[t * static_cast<size_t>(alphaLayers_) + static_cast<size_t>(l)];
            }
        }
        alpha_ = std::move(next);
        // Must follow the copy, which still uses the old count as its source stride.
        alphaLayers_ = count;
        ++alphaVersion_;
    }
    // Raised even when the count is unchanged, since the textures or tiling may differ.
    ++layersVersion_;
}

Bounds TerrainData::bounds() const {
    float lo = 0.0f, hi = 0.0f;
    // Scans the whole heightmap on each call, nearly 17 million samples at the largest resolution,
    // so callers should keep the result until heightsVersion changes.
    heightRange(0, 0, resolution_ - 1, resolution_ - 1, lo, hi);
    return Bounds::fromMinMax({0.0f, lo, 0.0f}, {size_.x, hi, size_.z});
}

}  // namespace engine

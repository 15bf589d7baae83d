#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Groundcoat {

// Classic 2D gradient (Perlin) noise, repeating every 256 units, mapped to [0, 1]: 0.5 on every
// integer lattice point, most values within 0.2..0.8, and never outside 0..1 (the raw value is
// within ±1 and is clamped after mapping, so callers may raise it to any power).
float perlinNoise(float x, float y);

// The noise along one line of constant x: the x half of the work done once. at(y) equals
// perlinNoise(x, y) exactly.
class PerlinLine {
public:
    explicit PerlinLine(float x);
    float at(float y) const {
        float out = 0.0f;
        sample(&y, &out, 1);
        return out;
    }
    // out[k] = at(y[k]) for k < count. Runs of y within one lattice cell share the cell's
    // hashing, and the run's arithmetic is a straight loop.
    void sample(const float* y, float* out, int count) const {
        int k = 0;
        while (k < count) {
            const float fy = floorOf(y[k]);
            int end = k + 1;
            while (end < count && y[end] >= fy && y[end] < fy + 1.0f) {
                ++end;
            }
            const int yi = static_cast<int>(static_cast<int64_t>(fy) & 255);
            const int aa = perm_[a_ + yi] & 7, ab = perm_[a_ + yi + 1] & 7;
            const int ba = perm_[b_ + yi] & 7, bb = perm_[b_ + yi + 1] & 7;
            // Each corner's gradient dotted with the offset: gx * dx + gy * dy.
            const float aaX = kGx[aa] * xf_, abX = kGx[ab] * xf_;
            const float baX = kGx[ba] * xf1_, bbX = kGx[bb] * xf1_;
            const float aaY = kGy[aa], abY = kGy[ab], baY = kGy[ba], bbY = kGy[bb];
            const float u = u_;
            for (int m = k; m < end; ++m) {
                const float yf = y[m] - fy;
                const float y1 = yf - 1.0f;
                const float v = fade(yf);
                const float gaa = aaX + aaY * yf;
                const float x1 = gaa + ((baX + baY * yf) - gaa) * u;
                const float gab = abX + abY * y1;
                const float x2 = gab + ((bbX + bbY * y1) - gab) * u;
                const float n = x1 + (x2 - x1) * v;
                const float p = 0.5f + 0.5f * n;
                out[m] = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
            }
            k = end;
        }
    }

private:
    static float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
    // Inputs too large to hold an integer part (or not finite) are taken at cell 0; their
    // noise comes out NaN rather than undefined.
    static float floorOf(float v) {
        if (!(std::abs(v) < 1e15f)) {
            return 0.0f;
        }
        const float t = static_cast<float>(static_cast<int64_t>(v));
        return t > v ? t - 1.0f : t;
    }
    // Eight gradient directions: the axes and the diagonals.
    static constexpr float kGx[8] = {1, -1, 1, -1, 1, -1, 0, 0};
    static constexpr float kGy[8] = {1, 1, -1, -1, 0, 0, 1, -1};

    const uint8_t* perm_;
    int a_ = 0;
    int b_ = 0;
    float xf_ = 0.0f;
    float xf1_ = 0.0f;
    float u_ = 0.0f;
};

}  // namespace Groundcoat

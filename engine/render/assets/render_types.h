#pragma once

#include <cstdint>
#include <limits>

#include "engine/math/math.h"

namespace engine {

// Handle of something the render device made (buffer, texture, target, program); 0 is none.
using GpuHandle = uint32_t;

enum class TextureFormat {
    ARGB32,   // 8 bits per channel RGBA, what screenshots and procedural textures use
    Default,  // the device's default colour format (RGBA8 here)
    RFloat,   // one 32-bit float channel (depth maps written as colour)
    Depth,    // depth only
    Alpha8,   // one byte a texel, sampled as white with it as alpha (glyph coverage)
};
enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };
enum class CullMode { Back, Front, Off };
enum class BlendMode { Opaque, Alpha, Additive };
enum class CompareFunction { Less, LessEqual, Equal, Always };
enum class IndexFormat { UInt16, UInt32 };

struct IntRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const IntRect&) const = default;
};

// Normalised viewport rectangle, (0, 0, 1, 1) is the whole target.
struct Rect {
    float x = 0, y = 0, width = 1, height = 1;
    bool operator==(const Rect&) const = default;
};

// Axis-aligned box by centre and half-size.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};

    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    static Bounds fromMinMax(const Vector3& lo, const Vector3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    void encapsulate(const Vector3& p);
    void encapsulate(const Bounds& b);
    bool intersects(const Bounds& b) const;
    bool contains(const Vector3& p) const;
    // The world box around this box transformed by `m`.
    Bounds transformed(const Matrix4x4& m) const;
};

}  // namespace engine

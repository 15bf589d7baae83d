#pragma once

// Scene-data fields of render value types: Rect reads as [x, y, width, height].
#include "engine/core/field_traits.h"
#include "engine/render/assets/render_types.h"

namespace engine {

template <>
struct FieldTraits<Rect> {
    static void read(const nlohmann::json& v, Rect& out, const FieldContext&) {
        auto f = detail::readFloats(v, 4, "[x, y, width, height]");
        out = {f[0], f[1], f[2], f[3]};
    }
    static void write(const Rect& f, nlohmann::json& out) { out = {f.x, f.y, f.width, f.height}; }
};

}  // namespace engine

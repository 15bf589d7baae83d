/*
 * Reads a shared terrain field from JSON by looking up a generated asset through the field
 * context, and writes it out as a short description or null, not as the asset's id.
 */
#pragma once

// How scene data names a terrain's data: generated, "gen:ID".
#include <memory>

#include "engine/core/field_traits.h"
#include "engine/render/assets/terrain_data.h"

namespace engine {

template <>
struct FieldTraits<std::shared_ptr<TerrainData>> {
    static void read(const nlohmann::json& v, std::shared_ptr<TerrainData>& out,
                     const FieldContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        // A value that is not a string becomes empty text and fails the prefix test, so both
        // mistakes share one error.
        const std::string text = v.is_string() ? v.get<std::string>() : std::string();
        if (!text.starts_with("gen:") || text.size() == 4) {
            detail::fieldTypeError("generated terrain data such as \"gen:hills\"", v);
        }
        std::shared_ptr<void> p = ctx.findAsset("gen", text.substr(4), typeid(TerrainData));
        if (!p) {
            throw FieldError{"no generated terrain data \"" + text + "\""};
        }
        out = std::static_pointer_cast<TerrainData>(p);
    }
    static void write(const std::shared_ptr<TerrainData>& f, nlohmann::json& out) {
        out = f ? nlohmann::json("terrain data") : nlohmann::json(nullptr);
    }
};

}  // namespace engine

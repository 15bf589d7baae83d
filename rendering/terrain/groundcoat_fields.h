/*
 * Loads and saves the texture-group records as JSON from one list of names per record. Each
 * recordFields overload hands a visitor the name of each listed field and a reference to it, and
 * the record FieldTraits run that list to load, to look for unknown names and to save. Nested
 * records and fixed arrays go through FieldTraits again, so one call on an outer record walks down
 * into them. A new member is neither loaded nor saved until its overload lists it.
 */
#pragma once

// Scene data for the texture groups: each record is a JSON object keyed by its field names
// (any subset; unknown names are an error), and fixed arrays are JSON lists of their length.
#include <array>
#include <string>
#include <type_traits>

#include "engine/render/assets/asset_fields.h"
#include "rendering/terrain/groundcoat_records.h"

namespace Groundcoat {

template <class F>
void recordFields(SurfaceTexture& t, F&& f) {
    f("TextureMode", t.TextureMode);
    f("textureTileSize", t.textureTileSize);
    f("Texture", t.Texture);
    f("NormalMap", t.NormalMap);
    f("minHeight", t.minHeight);
    f("maxHeight", t.maxHeight);
    f("minEdgeWidth", t.minEdgeWidth);
    f("maxEdgeWidth", t.maxEdgeWidth);
    f("PerlinScale", t.PerlinScale);
    f("PerlinLayer", t.PerlinLayer);
    f("TextureOpacity", t.TextureOpacity);
    f("layerPreviewOff", t.layerPreviewOff);
    f("minHeightOn", t.minHeightOn);
    f("maxHeightOn", t.maxHeightOn);
}
template <class F>
void recordFields(RockLayer& g, F&& f) {
    f("SurfaceTextures", g.SurfaceTextures);
    f("PerlinContrast", g.PerlinContrast);
    f("rockTerrainAngleLower", g.rockTerrainAngleLower);
    f("rockTerrainAngleUpper", g.rockTerrainAngleUpper);
}
template <class F>
void recordFields(GrassLayer& g, F&& f) {
    f("SurfaceTextures", g.SurfaceTextures);
    f("PerlinContrast", g.PerlinContrast);
    f("grassMaxAltitude", g.grassMaxAltitude);
    f("grassBoundaryHeight", g.grassBoundaryHeight);
}
template <class F>
void recordFields(SandLayer& g, F&& f) {
    f("SurfaceTextures", g.SurfaceTextures);
    f("PerlinContrast", g.PerlinContrast);
}
template <class F>
void recordFields(SnowLayer& g, F&& f) {
    f("SurfaceTextures", g.SurfaceTextures);
    f("PerlinContrast", g.PerlinContrast);
    f("snowLevel", g.snowLevel);
    f("snowBoundaryHeight", g.snowBoundaryHeight);
    f("snowMaxAngleUpper", g.snowMaxAngleUpper);
    f("snowMaxAngleLower", g.snowMaxAngleLower);
}
template <class F>
void recordFields(SurfaceLayers& s, F&& f) {
    f("Rock", s.Rock);
    f("Grass", s.Grass);
    f("Sand", s.Sand);
    f("Snow", s.Snow);
}
template <class F>
void recordFields(Water& w, F&& f) {
    f("waterTransform", w.waterTransform);
    f("waterLevel", w.waterLevel);
    f("waterBankHeight", w.waterBankHeight);
    f("waterObjectScale", w.waterObjectScale);
    f("waterPositionOffset", w.waterPositionOffset);
}
template <class F>
void recordFields(UI& u, F&& f) {
    f("tab", u.tab);
    f("subTab", u.subTab);
    f("textureIndex", u.textureIndex);
    f("perlinMapApplyLimits", u.perlinMapApplyLimits);
}

// Classes only: clang otherwise also finds enums to be records, and their field reading clashes
// with the engine's own for enums.
template <class T>
concept Record = std::is_class_v<T> && requires(T& t) {
    // std::array has no recordFields overload, so it fails this test and its own FieldTraits below
    // does not compete with the one for records.
    recordFields(t, [](const char*, auto&) {});
};

}  // namespace Groundcoat

namespace engine {

template <Groundcoat::Record T>
struct FieldTraits<T> {
    static void read(const nlohmann::json& v, T& out, const FieldContext& ctx) {
        if (!v.is_object()) {
            detail::fieldTypeError("an object", v);
        }
        // Loading fills a copy: fields absent from the object keep their current values, and an
        // error part way leaves out as it was.
        T value = out;
        size_t used = 0;
        // The qualified call rules out argument-dependent lookup, so the overload for a new record
        // must be declared above this template.
        Groundcoat::recordFields(value, [&](const char* name, auto& field) {
            auto it = v.find(name);
            if (it == v.end()) {
                return;
            }
            ++used;
            try {
                FieldTraits<std::remove_reference_t<decltype(field)>>::read(*it, field, ctx);
            } catch (FieldError& e) {
                // Each level puts its own name in front as the error passes up, so a bad snowLevel
                // inside the surface layers reads "Snow: snowLevel: " and then the reason.
                e.message = std::string(name) + ": " + e.message;
                throw;
            }
        });
        // Equal counts mean every key was matched. For UI, {"tab": 2, "subtab": 1} matches one key
        // of two, so the slower search runs and names "subtab".
        if (used != v.size()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                bool known = false;
                Groundcoat::recordFields(
                    value, [&](const char* name, auto&) { known = known || it.key() == name; });
                if (!known) {
                    throw FieldError{"unknown field \"" + it.key() + "\""};
                }
            }
        }
        out = std::move(value);
    }
    static void write(const T& f, nlohmann::json& out) {
        out = nlohmann::json::object();
        // recordFields takes a mutable reference so that loading can share it; the cast is only
        // for that, and the fields are just read here.
        Groundcoat::recordFields(const_cast<T&>(f), [&](const char* name, auto& field) {
            FieldTraits<std::remove_reference_t<decltype(field)>>::write(field, out[name]);
        });
    }
};

template <class T, size_t N>
struct FieldTraits<std::array<T, N>> {
    static void read(const nlohmann::json& v, std::array<T, N>& out, const FieldContext& ctx) {
        if (!v.is_array() || v.size() != N) {
            detail::fieldTypeError(("a list of " + std::to_string(N)).c_str(), v);
        }
        // Elements go straight into out, so a bad one leaves those before it changed; inside a
        // record that is the copy, which the error discards.
        for (size_t i = 0; i < N; ++i) {
            FieldTraits<T>::read(v[i], out[i], ctx);
        }
    }
    static void write(const std::array<T, N>& f, nlohmann::json& out) {
        out = nlohmann::json::array();
        for (const T& item : f) {
            nlohmann::json j;
            FieldTraits<T>::write(item, j);
            out.push_back(std::move(j));
        }
    }
};

}  // namespace engine

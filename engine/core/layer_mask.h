#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Names of the 32 object layers and masks built from them (bit i = layer i).
class LayerMask {
public:
    static constexpr uint32_t kEverything = 0xffffffffu;
    // -1 for a name no layer has.
    static int nameToLayer(std::string_view name);
    static std::string layerToName(int layer);
    // The mask of the named layers; unknown names add nothing.
    static uint32_t getMask(std::initializer_list<std::string_view> names);
    static uint32_t maskOf(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
    // Reads assets/layers.json ({"layers": {"8": "ShadowCaster", ...}}) over the built-in names;
    // false with an engine error when the file is malformed.
    static bool load();
    static void setName(int layer, std::string name);
};

}  // namespace engine

/*
 * Keeps one process-wide table of 32 layer names, which lookups and masks read and a JSON file can
 * override. Loading goes through setName, so slots that the file does not mention keep their
 * current name.
 */
#include "engine/core/layer_mask.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Slots left unset, such as 3, hold an empty string, which means unnamed.
std::array<std::string, 32>& names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}

}  // namespace

int LayerMask::nameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed slot.
    if (name.empty()) {
        return -1;
    }
    for (int i = 0; i < 32; ++i) {
        if (names()[static_cast<size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

std::string LayerMask::layerToName(int layer) {
    return layer >= 0 && layer < 32 ? names()[static_cast<size_t>(layer)] : std::string();
}

uint32_t LayerMask::getMask(std::initializer_list<std::string_view> list) {
    uint32_t mask = 0;
    for (auto n : list) {
        // An unknown name gives -1, which maskOf turns into 0. "Water" and "UI" give 16 | 32 = 48.
        mask |= maskOf(nameToLayer(n));
    }
    return mask;
}

void LayerMask::setName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) {
        names()[static_cast<size_t>(layer)] = std::move(name);
    }
}

bool LayerMask::load() {
    const auto path = Assets::root() / "layers.json";
    std::string error;
    auto text = Assets::readText(path, &error);
    // A file that cannot be read counts as success, and the current names stay.
    if (!text) {
        return true;
    }
    try {
        const auto doc = nlohmann::json::parse(*text);
        for (const auto& [key, value] : doc.at("layers").items()) {
            int layer = -1;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
            // The whole key must be a number: "8x" stops at the x and is rejected. Names set
            // before a bad entry remain.
            if (ec != std::errc{} || end != key.data() + key.size() || layer < 0 || layer > 31 ||
                !value.is_string()) {
                throw std::runtime_error("layer \"" + key + "\" must be 0 to 31 with a text name");
            }
            setName(layer, value.get<std::string>());
        }
        return true;
    } catch (const std::exception& e) {
        Log::engineError(path.string() + ": " + e.what());
        return false;
    }
}

}  // namespace engine

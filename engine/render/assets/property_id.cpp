#include "engine/render/assets/property_id.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

}  // namespace

int PropertyId::of(std::string_view name) {
    // Shaders parse on loader threads; names are asked for once per material change or shader,
    // never per draw.
    static std::mutex lock;
    static auto* ids = new std::unordered_map<std::string, int, Hash, std::equal_to<>>();
    const std::lock_guard<std::mutex> guard(lock);
    if (auto it = ids->find(name); it != ids->end()) {
        return it->second;
    }
    const int id = static_cast<int>(ids->size());
    ids->emplace(std::string(name), id);
    return id;
}

}  // namespace engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/scene_document.h"

namespace engine {

// What named generators made, kept for the life of the process by generator, seed, settings and
// asset folder, so a scene loaded again (Restart, Next) takes its terrain, meshes and textures
// instead of generating them anew. An entry is made again when a file its generator read has
// changed since, or when the generator is registered anew. Safe to use from several threads; two
// loads asking for the same entry at once generate it once.
class GeneratedCache {
public:
    // The cached asset, or `fn`'s, kept for next time. A generator that throws keeps nothing.
    static GeneratedAsset get(std::string_view generator, const nlohmann::json& params,
                              uint64_t seed, const GeneratorFn& fn);

    // Memory pressure: drops every entry that no scene holds now; returns how many went.
    static size_t releaseUnused();
    // Drops a generator's entries (it was registered anew).
    static void forget(std::string_view generator);
    static void clear();
    static size_t size();

    // Called on a file read: while a generator runs on this thread, its entry depends on it.
    static void noteFileRead(const std::filesystem::path& path);
};

}  // namespace engine

#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

// The asset folder, safe asset names, and resolvers for "kind:name" references in scene data.
class Assets {
public:
    static void setRoot(std::filesystem::path root);
    static const std::filesystem::path& root();
    // Finds the asset folder: $SLOPESTER_ASSETS, then beside the executable, then `fallback`.
    static std::filesystem::path locate(const std::filesystem::path& executable,
                                        const std::filesystem::path& fallback);

    // Names are relative paths of letters, digits, '_', '-', '.', ' ' and '/' separators, with
    // no empty, "." or ".." part: nothing a name says can leave the asset folder.
    static bool isSafeName(std::string_view name);
    // root/folder/name + extension, or nothing when the name is unsafe.
    static std::optional<std::filesystem::path> file(std::string_view folder, std::string_view name,
                                                     std::string_view extension);
    static std::optional<std::string> readText(const std::filesystem::path& path,
                                               std::string* error);

    using Resolver = std::function<std::shared_ptr<void>(std::string_view name, std::type_index)>;
    static void addResolver(std::string kind, Resolver resolver);
    static std::shared_ptr<void> resolve(std::string_view kind, std::string_view name,
                                         std::type_index type);
};

}  // namespace engine

/*
 * Turns names found in data into paths under one process-wide asset root, and passes "kind:name"
 * lookups to registered resolvers. A name must pass the character and part checks before it is
 * joined to a folder and an extension; reading then works on the finished path. Registration and
 * lookup of resolvers share one mutex. The root is read and written outside that mutex, so set it
 * before other threads ask for paths.
 */
#include "engine/core/assets.h"

#include "engine/core/generated_cache.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {
namespace {

struct AssetState {
    std::filesystem::path root = "assets";
    std::mutex mutex;
    // The transparent comparator lets resolve() search with a string_view without building a
    // string.
    std::map<std::string, Assets::Resolver, std::less<>> resolvers;
};

AssetState& state() {
    static AssetState s;
    return s;
}

bool safeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ' ';
}

}  // namespace

void Assets::setRoot(std::filesystem::path root) {
    state().root = std::move(root);
}

const std::filesystem::path& Assets::root() {
    return state().root;
}

std::filesystem::path Assets::locate(const std::filesystem::path& executable,
                                     const std::filesystem::path& fallback) {
    // A variable that is set but empty counts as unset; any other value is returned without
    // looking for build.json.
    if (const char* env = std::getenv("SLOPESTER_ASSETS"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    const std::filesystem::path exeDir = executable.parent_path();
    for (const auto& candidate : {exeDir / "assets", exeDir / ".." / "assets"}) {
        // The error_code overload makes a missing or unreadable candidate count as false instead
        // of throwing.
        if (std::filesystem::is_regular_file(candidate / "build.json", ec)) {
            return candidate;
        }
    }
    return fallback;
}

bool Assets::isSafeName(std::string_view name) {
    if (name.empty() || name.size() > 200) {
        return false;
    }
    size_t start = 0;
    // The bound includes size() so that a trailing slash is caught: "cars/" sets start to 5, equal
    // to its size, and the empty last part is refused.
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.front() == ' ') {
            return false;
        }
        for (char c : part) {
            if (!safeChar(c)) {
                return false;
            }
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

std::optional<std::filesystem::path> Assets::file(std::string_view folder, std::string_view name,
                                                  std::string_view extension) {
    if (!isSafeName(name)) {
        return std::nullopt;
    }
    std::filesystem::path p = root();
    if (!folder.empty()) {
        p /= std::string(folder);
    }
    p /= std::string(name) + std::string(extension);
    return p;
}

std::optional<std::string> Assets::readText(const std::filesystem::path& path, std::string* error) {
    // Noted before the open, so a read that fails is noted too.
    GeneratedCache::noteFileRead(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) {
            *error = "cannot open " + path.string();
        }
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Assets::addResolver(std::string kind, Resolver resolver) {
    AssetState& s = state();
    std::lock_guard lock(s.mutex);
    s.resolvers.insert_or_assign(std::move(kind), std::move(resolver));
}

std::shared_ptr<void> Assets::resolve(std::string_view kind, std::string_view name,
                                      std::type_index type) {
    Resolver resolver;
    {
        AssetState& s = state();
        std::lock_guard lock(s.mutex);
        auto it = s.resolvers.find(kind);
        if (it == s.resolvers.end()) {
            return nullptr;
        }
        // Copied so the call below runs with the mutex released; a resolver may then call
        // resolve() or addResolver() itself without deadlocking.
        resolver = it->second;
    }
    return resolver(name, type);
}

}  // namespace engine

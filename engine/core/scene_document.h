#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

// A scene or prefab file that cannot be used; the message names the file and what is wrong.
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something a named, seeded generator made for a scene (terrain, a mesh, a texture, a sound).
// Generated assets are kept and shared between loads; one that scenes change after loading
// carries `copy`, and every load then takes a copy of what the generator made.
struct GeneratedAsset {
    std::shared_ptr<void> value;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<void>(const std::shared_ptr<void>&)> copy;
};

// An asset its scene changes (a terrain that is painted or sculpted): each load gets its own.
template <class T>
GeneratedAsset copiedForEveryLoad(std::shared_ptr<T> value) {
    return GeneratedAsset{
        std::move(value), typeid(T), [](const std::shared_ptr<void>& v) {
            return std::shared_ptr<void>(std::make_shared<T>(*static_cast<const T*>(v.get())));
        }};
}

struct PrefabDocument {
    std::filesystem::path file;
    nlohmann::json root;
};

// Everything a scene load reads off disk and generates before objects are made.
struct SceneDocument {
    std::string name;
    int buildIndex = -1;
    std::filesystem::path file;
    nlohmann::json root;
    std::map<std::string, PrefabDocument, std::less<>> prefabs;
    std::map<std::string, GeneratedAsset, std::less<>> generated;
    // Set by the parse stage once its objects are counted against the scene limit, so building
    // does not count them again; documents put together in code leave it unset.
    bool objectsCounted = false;
};

// Parse stage: reads the scene file and every prefab it uses (worker-thread safe).
SceneDocument parseSceneDocument(const std::string& name, int buildIndex);
// Parses JSON text; errors carry the file name, line and column.
nlohmann::json parseJsonText(const std::string& text, const std::string& fileLabel);
// The JSON library copies, compares and prints values recursively, so a document nested deeper
// than this is refused before it can exhaust the stack.
inline constexpr size_t kMaxJsonNesting = 256;
// The offset of the first bracket in `text` that opens a level past kMaxJsonNesting, if any.
std::optional<size_t> jsonNestingPastLimit(std::string_view text);
// Loads one prefab file by name, with the prefabs it uses, into `into`.
void loadPrefabDocuments(std::string_view name,
                         std::map<std::string, PrefabDocument, std::less<>>& into);

using GeneratorFn = std::function<GeneratedAsset(const nlohmann::json& params, uint64_t seed)>;

// Named, seeded generators of procedural content that scene data refers to.
class Generators {
public:
    static void add(std::string name, GeneratorFn fn);
    static GeneratorFn find(std::string_view name);
};

// Generate stage: runs the scene's "generate" list, reporting progress from 0 to 1.
void runGenerators(SceneDocument& doc, const std::function<void(float)>& progress);

}  // namespace engine

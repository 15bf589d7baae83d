#include "engine/core/scene_object_count.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace engine {
namespace {

using nlohmann::json;

const std::string* prefabOf(const json& node) {
    auto it = node.find("prefab");
    return it != node.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

const json* childrenOf(const json& node) {
    auto it = node.find("children");
    return it != node.end() && it->is_array() ? &*it : nullptr;
}

// Sizes are capped one past the limit, so a fan-out of any depth is counted in time linear in
// the size of its files. Anything the builder would refuse (a node that is not an object, a
// prefab that was not loaded) counts nothing here and is reported by the builder.
class ObjectCounter {
public:
    ObjectCounter(const SceneDocument& doc, uint64_t limit) : doc_(doc), limit_(limit) {}

    void walk(const json& node, const std::string& file, const std::string& parentPath) {
        if (!node.is_object()) {
            return;
        }
        const std::string* prefab = prefabOf(node);
        const std::string path = parentPath + "/" + nodeName(node);
        total_ = add(total_, prefab != nullptr ? prefabSize(*prefab) : 1);
        if (total_ > limit_) {
            const std::string what =
                prefab != nullptr ? "prefab \"" + *prefab + "\" takes" : "it takes";
            throw SceneLoadError(file + ": object \"" + path + "\": " + what + " the scene past " +
                                 std::to_string(limit_) + " objects");
        }
        if (const json* kids = childrenOf(node)) {
            for (const auto& child : *kids) {
                walk(child, file, path);
            }
        }
    }

    uint64_t total() const { return total_; }

private:
    // The name the builder gives the node: its own, else that of the prefab root it instances.
    std::string nodeName(const json& node) const {
        const json* at = &node;
        for (size_t hops = 0; hops <= doc_.prefabs.size(); ++hops) {
            if (auto it = at->find("name"); it != at->end() && it->is_string()) {
                return it->get<std::string>();
            }
            const std::string* prefab = prefabOf(*at);
            const PrefabDocument* inner = prefab != nullptr ? findPrefab(*prefab) : nullptr;
            if (inner == nullptr || !inner->root.is_object()) {
                break;
            }
            at = &inner->root;
        }
        return "GameObject";
    }

    uint64_t add(uint64_t a, uint64_t b) const { return std::min(a + b, limit_ + 1); }

    const PrefabDocument* findPrefab(const std::string& name) const {
        auto it = doc_.prefabs.find(name);
        return it != doc_.prefabs.end() ? &it->second : nullptr;
    }

    uint64_t nodeSize(const json& node) {
        if (!node.is_object()) {
            return 0;
        }
        const std::string* prefab = prefabOf(node);
        uint64_t n = prefab != nullptr ? prefabSize(*prefab) : 1;
        if (const json* kids = childrenOf(node)) {
            for (const auto& child : *kids) {
                if (n > limit_) {
                    break;
                }
                n = add(n, nodeSize(child));
            }
        }
        return n;
    }

    uint64_t prefabSize(const std::string& name) {
        if (auto it = sizes_.find(name); it != sizes_.end()) {
            return it->second;
        }
        const PrefabDocument* prefab = findPrefab(name);
        if (prefab == nullptr) {
            return 0;
        }
        // Documents read from disk are checked for cycles already; one put together in code may
        // not be.
        if (!counting_.insert(name).second) {
            throw SceneLoadError("prefab \"" + name + "\" contains itself");
        }
        const uint64_t size = nodeSize(prefab->root);
        counting_.erase(name);
        sizes_.emplace(name, size);
        return size;
    }

    const SceneDocument& doc_;
    const uint64_t limit_;
    uint64_t total_ = 0;
    std::map<std::string, uint64_t> sizes_;
    std::set<std::string> counting_;
};

}  // namespace

uint64_t countSceneObjects(const SceneDocument& doc, uint64_t limit) {
    ObjectCounter counter(doc, limit);
    if (auto objects = doc.root.find("objects"); objects != doc.root.end() && objects->is_array()) {
        for (const auto& node : *objects) {
            counter.walk(node, doc.file.string(), "");
        }
    }
    return counter.total();
}

}  // namespace engine

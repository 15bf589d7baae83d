/*
 * Turns a parsed scene document into a Scene in two passes. The first walks the nodes depth first,
 * creating objects, components and prefab instances, and queues each component field instead of
 * setting it. The second sets the queued fields once every object exists, so a field may refer to
 * an object that comes later in the data. The queue points into the document's JSON and the
 * builder's contexts, so both must stay in place until the second pass ends. A failure in either
 * pass discards the half-built scene and passes the exception on.
 */
#include "engine/core/scene_builder.h"

#include <deque>

#include "engine/core/assets.h"
#include "engine/core/field_traits.h"
#include "engine/core/scene_object_count.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

using nlohmann::json;

// Resolves "/A/B" against the scene being built (then the kept objects), "./B" and "." against
// the root of the prefab instance the value was written in, and "gen:"/"kind:" assets.
class BuildContext : public FieldContext {
public:
    // localRoot may be null: the scene's own context keeps it so, and a prefab instance's context
    // has it only until its root object is built.
    BuildContext(const Scene& scene, const SceneDocument* doc, GameObject* localRoot)
        : scene_(&scene), doc_(doc), localRoot_(localRoot) {}
    void setLocalRoot(GameObject* root) { localRoot_ = root; }

    GameObject* findObject(std::string_view path) const override {
        if (path == ".") {
            return localRoot_;
        }
        if (path.starts_with("./")) {
            if (localRoot_ == nullptr) {
                return nullptr;
            }
            // The rest is a path below the local root: "./Arm/Hand" looks up "Arm/Hand".
            Transform* t = localRoot_->transform().find(path.substr(2));
            return t != nullptr ? &t->gameObject() : nullptr;
        }
        if (!path.starts_with("/")) {
            return nullptr;
        }
        path.remove_prefix(1);
        // "/A/B/C" splits into root name "A" and rest "B/C". With no second slash, as in "/A", the
        // rest is empty and the root itself is the answer.
        const size_t slash = path.find('/');
        const std::string_view rootName = path.substr(0, slash);
        const std::string_view rest =
            slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Order decides between equal names: the scene being built is searched before the
        // persistent one.
        std::vector<const Scene*> scenes{scene_};
        if (World::exists()) {
            scenes.push_back(&World::current().persistentScene());
        }
        for (const Scene* s : scenes) {
            for (GameObject* root : s->rootObjects()) {
                if (root->name() != rootName) {
                    continue;
                }
                if (rest.empty()) {
                    return root;
                }
                // A miss does not end the search. Roots may share a name, so "/A/B" goes on to the
                // next "A" when the first has no "B".
                if (Transform* t = root->transform().find(rest)) {
                    return &t->gameObject();
                }
            }
        }
        return nullptr;
    }

    std::shared_ptr<void> findAsset(std::string_view kind, std::string_view name,
                                    std::type_index type) const override {
        if (kind == "gen") {
            if (doc_ == nullptr) {
                return nullptr;
            }
            auto it = doc_->generated.find(name);
            if (it == doc_->generated.end()) {
                throw FieldError{"no generated asset \"" + std::string(name) + "\""};
            }
            // The value is handed back as shared_ptr<void>, which carries no type, so it has to be
            // compared here before the caller treats it as the type it asked for.
            if (it->second.type != type) {
                throw FieldError{"generated asset \"" + std::string(name) +
                                 "\" is of another type"};
            }
            return it->second.value;
        }
        return Assets::resolve(kind, name, type);
    }

private:
    const Scene* scene_;
    const SceneDocument* doc_;
    GameObject* localRoot_;
};

// One field value waiting for the second pass. It owns none of what it points to: the component
// belongs to its object, the value to the document and the context to the builder. The text in
// where starts the error message if setting the field fails.
struct PendingField {
    Component* component;
    std::string field;
    const json* value;
    const BuildContext* ctx;
    std::string where;
};

// Holds the state of one build. buildNode() and its helpers fill pending_, and applyFields() must
// be called once after the last root node, or the component fields stay unset.
class Builder {
public:
    Builder(Scene& scene, const SceneDocument* doc,
            const std::map<std::string, PrefabDocument, std::less<>>& prefabs)
        : scene_(scene), doc_(doc), prefabs_(prefabs) {
        // The scene-level context has to be the first entry, since sceneContext() returns the
        // front. With no local root, "." and "./" paths find nothing in it.
        contexts_.emplace_back(scene, doc, nullptr);
    }

    // Creates the object for one node, then recurses into its children through addParts(). A null
    // parent makes a root object. The file and parentPath are used for error messages, with paths
    // growing as "" to "/A" to "/A/B".
    GameObject* buildNode(const json& node, Transform* parent, const std::string& file,
                          const BuildContext& ctx, const std::string& parentPath) {
        if (!node.is_object()) {
            throw SceneLoadError(file + ": object under \"" + parentPath +
                                 "\" is not a JSON object");
        }
        // Tested before the key check because a prefab node allows other keys, such as
        // "overrides". A prefab's own root or children may be prefab nodes too and come back
        // through here.
        if (auto p = node.find("prefab"); p != node.end()) {
            return buildPrefabInstance(node, parent, file, parentPath);
        }
        const std::string name = readName(node, file, parentPath);
        const std::string path = parentPath + "/" + name;
        checkKeys(
            node,
            {"name", "tag", "layer", "active", "static", "transform", "components", "children"},
            file, path);
        GameObject* go = World::current().createObject(scene_, name, parent);
        applyCommon(node, *go, file, path);
        addParts(node, *go, file, path, ctx);
        return go;
    }

    // The "components" and "children" lists of a node.
    void addParts(const json& node, GameObject& go, const std::string& file,
                  const std::string& path, const BuildContext& ctx) {
        if (auto comps = node.find("components"); comps != node.end()) {
            if (!comps->is_array()) {
                throw SceneLoadError(file + ": object \"" + path + "\": \"components\" is a list");
            }
            for (const auto& c : *comps) {
                buildComponent(c, go, file, path, ctx);
            }
        }
        if (auto kids = node.find("children"); kids != node.end()) {
            if (!kids->is_array()) {
                throw SceneLoadError(file + ": object \"" + path + "\": \"children\" is a list");
            }
            for (const auto& child : *kids) {
                // Children share their parent's context, so "./" anywhere inside a prefab file
                // starts at the instance's root and not at the object holding the field.
                buildNode(child, &go.transform(), file, ctx, path);
            }
        }
    }

    // Sets the queued values in queue order, so the last one for a field wins. If a prefab gives a
    // field 3 and the instance overrides it with 5, both are set and it ends at 5.
    void applyFields() {
        for (const auto& p : pending_) {
            try {
                if (!setField(*p.component, p.field, *p.value, *p.ctx)) {
                    // Thrown as a FieldError so that the handler just below adds the file, object
                    // and field name, as it does for a malformed value.
                    throw FieldError{"no such field"};
                }
            } catch (const FieldError& e) {
                throw SceneLoadError(p.where + ", field \"" + p.field + "\": " + e.message);
            } catch (const json::exception& e) {
                throw SceneLoadError(p.where + ", field \"" + p.field + "\": " + e.what());
            }
        }
        pending_.clear();
    }

    const BuildContext& sceneContext() const { return contexts_.front(); }

private:
    // A missing name becomes "GameObject". A slash is refused because object paths are split at
    // it, and an object named "A/B" could not be told from a child "B" of "A".
    static std::string readName(const json& node, const std::string& file,
                                const std::string& parentPath) {
        auto it = node.find("name");
        if (it == node.end()) {
            return "GameObject";
        }
        if (!it->is_string() || it->get<std::string>().empty() ||
            it->get<std::string>().find('/') != std::string::npos) {
            throw SceneLoadError(file + ": object under \"" + parentPath +
                                 "\": \"name\" must be a text without '/'");
        }
        return it->get<std::string>();
    }

    static void checkKeys(const json& node, std::initializer_list<std::string_view> allowed,
                          const std::string& file, const std::string& path) {
        for (const auto& [key, value] : node.items()) {
            bool ok = false;
            for (auto a : allowed) {
                ok = ok || key == a;
            }
            if (!ok) {
                throw SceneLoadError(file + ": object \"" + path + "\", field \"" + key +
                                     "\": unknown field");
            }
        }
    }

    // Reads a value at once instead of queueing it, for settings that refer to no other object;
    // the context passed in therefore finds none. Callers check that the key exists first, because
    // at() throws a JSON exception for a missing one and only FieldError is translated here.
    template <class T>
    static T readValue(const json& node, const char* key, const std::string& file,
                       const std::string& path) {
        T out{};
        struct NoContext : FieldContext {
            GameObject* findObject(std::string_view) const override { return nullptr; }
        } none;
        try {
            FieldTraits<T>::read(node.at(key), out, none);
        } catch (const FieldError& e) {
            throw SceneLoadError(file + ": object \"" + path + "\", field \"" + key +
                                 "\": " + e.message);
        }
        return out;
    }

    // Changes just the settings the node gives. A prefab instance runs this twice on the same
    // root, first with the prefab's node and then with its own, so an instance giving only "layer"
    // keeps the prefab's tag. The same holds inside "transform": a lone "position" leaves rotation
    // and scale as they were.
    void applyCommon(const json& node, GameObject& go, const std::string& file,
                     const std::string& path) {
        if (node.contains("tag")) {
            go.setTag(readValue<std::string>(node, "tag", file, path));
        }
        if (node.contains("layer")) {
            const int layer = readValue<int>(node, "layer", file, path);
            if (layer < 0 || layer > 31) {
                throw SceneLoadError(file + ": object \"" + path +
                                     "\", field \"layer\": must be 0 to 31");
            }
            go.setLayer(layer);
        }
        if (node.contains("static")) {
            go.setStatic(readValue<bool>(node, "static", file, path));
        }
        if (node.contains("active")) {
            go.setActive(readValue<bool>(node, "active", file, path));
        }
        if (auto t = node.find("transform"); t != node.end()) {
            const std::string where = path + "/transform";
            if (!t->is_object()) {
                throw SceneLoadError(file + ": object \"" + path +
                                     "\", field \"transform\": expected an object");
            }
            checkKeys(*t, {"position", "rotation", "scale"}, file, where);
            Transform& tr = go.transform();
            if (t->contains("position")) {
                tr.setLocalPosition(readValue<Vector3>(*t, "position", file, where));
            }
            if (t->contains("rotation")) {
                tr.setLocalEulerAngles(readValue<Vector3>(*t, "rotation", file, where));
            }
            if (t->contains("scale")) {
                tr.setLocalScale(readValue<Vector3>(*t, "scale", file, where));
            }
        }
    }

    void buildComponent(const json& c, GameObject& go, const std::string& file,
                        const std::string& path, const BuildContext& ctx) {
        // The order of the tests matters: indexing a const JSON object by a key it lacks is
        // undefined, so contains() has to come before c["type"].
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            throw SceneLoadError(file + ": object \"" + path +
                                 "\": each component needs a \"type\" text");
        }
        const std::string type = c["type"].get<std::string>();
        checkKeys(c, {"type", "enabled", "fields"}, file, path + ":" + type);
        // The component exists from here on with its default values; the data's values reach it
        // only in applyFields().
        Component* comp = go.addComponent(type);
        if (comp == nullptr) {
            throw SceneLoadError(file + ": object \"" + path + "\": unknown component type \"" +
                                 type + "\"");
        }
        const std::string where = file + ": object \"" + path + "\", component " + type;
        // Queued ahead of the component's other values, and set by name through setField() like
        // them.
        if (auto e = c.find("enabled"); e != c.end()) {
            pending_.push_back({comp, "enabled", &*e, &ctx, where});
        }
        if (auto f = c.find("fields"); f != c.end()) {
            if (!f->is_object()) {
                throw SceneLoadError(where + ": \"fields\" is an object");
            }
            // In the order the type lists its fields, so a value that depends on others
            // (a slider's value on its range) is set after them.
            for (const std::string& name : fieldNames(*comp)) {
                if (auto v = f->find(name); v != f->end()) {
                    pending_.push_back({comp, name, &*v, &ctx, where});
                }
            }
            // Names the type does not list are queued as well, so a misspelt field stops the load
            // with "no such field" instead of being ignored.
            for (const auto& [key, value] : f->items()) {
                if (!hasField(*comp, key)) {
                    pending_.push_back({comp, key, &value, &ctx, where});
                }
            }
        }
    }

    // Builds the prefab's tree, then layers the instance's changes on it: name, common settings,
    // overrides, added parts. The order counts, because overrides are queued behind the prefab's
    // own values and so replace them.
    GameObject* buildPrefabInstance(const json& node, Transform* parent, const std::string& file,
                                    const std::string& parentPath) {
        const std::string label = parentPath + "/<prefab>";
        checkKeys(node,
                  {"prefab", "name", "tag", "layer", "active", "static", "transform", "overrides",
                   "components", "children"},
                  file, label);
        if (!node["prefab"].is_string()) {
            throw SceneLoadError(file + ": object \"" + label + "\", field \"prefab\": a text");
        }
        const std::string prefabName = node["prefab"].get<std::string>();
        // Prefabs are not loaded from here; each one named must already be in the map, including
        // those used inside other prefabs.
        auto it = prefabs_.find(prefabName);
        if (it == prefabs_.end()) {
            throw SceneLoadError(file + ": object \"" + label + "\": prefab \"" + prefabName +
                                 "\" was not loaded");
        }
        const PrefabDocument& prefab = it->second;
        // The instance's own context: "./" paths in the prefab file start at its root.
        contexts_.emplace_back(scene_, doc_, nullptr);
        BuildContext& local = contexts_.back();
        // The prefab's file name goes down with its nodes, so a mistake inside the prefab is
        // reported against that file and not against the scene using it.
        GameObject* root = buildNode(prefab.root, parent, prefab.file.string(), local, parentPath);
        // Possible only now that the root exists. Fields queued during buildNode() hold a pointer
        // to this context, not a copy, so they see the root when they are applied.
        local.setLocalRoot(root);
        if (node.contains("name")) {
            root->setName(readName(node, file, parentPath));
        }
        // Taken after the rename, so messages about the instance show its final name.
        const std::string path = parentPath + "/" + root->name();
        applyCommon(node, *root, file, path);
        if (auto o = node.find("overrides"); o != node.end()) {
            applyOverrides(*o, *root, file, path, local);
        }
        // Added parts read "./" from the instance's root, as overrides do.
        addParts(node, *root, file, path, local);
        return root;
    }

    // Keys are child paths below the instance's root, with "" for the root itself; each holds
    // "active" or component type names. For example {"Arm": {"Mover": {"speed": 5}}} queues speed
    // = 5 for the first Mover on child Arm.
    void applyOverrides(const json& overrides, GameObject& root, const std::string& file,
                        const std::string& path, const BuildContext& instance) {
        if (!overrides.is_object()) {
            throw SceneLoadError(file + ": object \"" + path +
                                 "\", field \"overrides\": expected an object");
        }
        for (const auto& [target, changes] : overrides.items()) {
            GameObject* go = &root;
            if (!target.empty()) {
                // Runs before the instance's added children are built, so it finds only objects
                // from the prefab.
                Transform* t = root.transform().find(target);
                if (t == nullptr) {
                    throw SceneLoadError(file + ": object \"" + path +
                                         "\", overrides: no child \"" + target + "\"");
                }
                go = &t->gameObject();
            }
            const std::string where = path + (target.empty() ? "" : "/" + target);
            if (!changes.is_object()) {
                throw SceneLoadError(file + ": object \"" + where + "\": an override is an object");
            }
            for (const auto& [key, value] : changes.items()) {
                if (key == "active") {
                    // Takes effect immediately, unlike the component fields below, which wait for
                    // applyFields().
                    go->setActive(readValue<bool>(changes, "active", file, where));
                    continue;
                }
                Component* comp = nullptr;
                // With several components of the same type, the first in the list gets the
                // override; the others cannot be reached this way.
                for (const auto& c : go->components()) {
                    if (c->typeName() == key) {
                        comp = c.get();
                        break;
                    }
                }
                if (comp == nullptr) {
                    throw SceneLoadError(file + ": object \"" + where + "\": no component " + key +
                                         " to override");
                }
                if (!value.is_object()) {
                    throw SceneLoadError(file + ": object \"" + where + "\", component " + key +
                                         ": overrides are an object of fields");
                }
                for (const auto& [field, v] : value.items()) {
                    // Field names are not checked here; an unknown one fails in applyFields(). The
                    // instance's context makes "./" in an override start at the instance's root,
                    // even though the value is written in the file that uses the prefab.
                    pending_.push_back({comp, field, &v, &instance,
                                        file + ": object \"" + where + "\", component " + key});
                }
            }
        }
    }

    Scene& scene_;
    const SceneDocument* doc_;
    // A reference to the caller's map, which must outlive the builder; queued values point into
    // the prefab documents it holds.
    const std::map<std::string, PrefabDocument, std::less<>>& prefabs_;
    // A deque because appending leaves existing elements where they are. Nested prefabs add
    // contexts while outer ones are in use and queued fields point to them; a vector would move
    // them as it grew.
    std::deque<BuildContext> contexts_;
    std::vector<PendingField> pending_;
};

}  // namespace

// Returns the finished scene or throws. It needs a current World, which creates the objects and
// takes back a scene that fails.
std::unique_ptr<Scene> buildScene(const SceneDocument& doc) {
    auto scene = std::make_unique<Scene>(doc.name, doc.buildIndex);
    const std::string file = doc.file.string();
    try {
        for (const auto& [key, value] : doc.root.items()) {
            // "generate" is accepted but not read here; "gen:" values are looked up in the
            // document's generated map.
            if (key != "objects" && key != "generate") {
                throw SceneLoadError(file + ": unknown top-level field \"" + key + "\"");
            }
        }
        // Documents put together in code skip the parse stage's count.
        if (!doc.objectsCounted) {
            countSceneObjects(doc);
        }
        Builder builder(*scene, &doc, doc.prefabs);
        if (auto objects = doc.root.find("objects"); objects != doc.root.end()) {
            if (!objects->is_array()) {
                throw SceneLoadError(file + ": \"objects\" is a list");
            }
            for (const auto& node : *objects) {
                // Roots have no parent and start from an empty path, which makes their own paths
                // "/Name".
                builder.buildNode(node, nullptr, file, builder.sceneContext(), "");
            }
        }
        builder.applyFields();
    } catch (...) {
        // Catches everything, so that JSON errors and failures from component code also release
        // the partial scene through the World. The bare throw then keeps the original exception
        // and its type.
        World::current().discardScene(std::move(scene));
        throw;
    }
    return scene;
}

}  // namespace engine

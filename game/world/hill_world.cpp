/*
 * Turns a JSON layout document into a checked HillWorldLayout and registers the two generators
 * that build terrain and road meshes from it. A generator call goes through loadHillWorldLayout,
 * which finds and reads the asset, to parseHillWorldLayout, which checks it field by field with a
 * Reader and hands each road to readRoad. The order matters: the world size is read before
 * whatever must lie inside it, and the hub before the roads that may start there. Layout problems
 * are thrown as LayoutError, while bad generator parameters throw a plain std::runtime_error.
 */
#include "game/world/hill_world.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/assets.h"
#include "engine/core/scene_document.h"
#include "engine/render/mesh.h"
#include "game/world/hill_world_terrain.h"
#include "game/world/road_mesh.h"

namespace game {
namespace {

using nlohmann::json;

// Reads one document, naming the file and the field path in every error.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Never returns, so code after a failed check can rely on the value being good. A message
    // reads like "levels/hill_roads.json: roads[2].width: must be 2 to 40 metres".
    [[noreturn]] void fail(const std::string& path, const std::string& problem) const {
        throw LayoutError(file_ + ": " + path + ": " + problem);
    }

    // Returns a reference into the document, which must outlive it. A key holding null counts as
    // present and is left to the caller's type check.
    const json& member(const json& obj, const std::string& path, const char* key) const {
        auto it = obj.find(key);
        if (it == obj.end()) {
            fail(join(path, key), "missing");
        }
        return *it;
    }
    const json& object(const json& obj, const std::string& path, const char* key) const {
        const json& v = member(obj, path, key);
        if (!v.is_object()) {
            fail(join(path, key), "expected an object");
        }
        return v;
    }
    float number(const json& obj, const std::string& path, const char* key) const {
        const json& v = member(obj, path, key);
        // Whole numbers pass as well as fractions, so 8 is read as 8.0; a quoted "8" is refused.
        if (!v.is_number()) {
            fail(join(path, key), "expected a number, found " + v.dump());
        }
        return v.get<float>();
    }
    float positive(const json& obj, const std::string& path, const char* key) const {
        const float f = number(obj, path, key);
        // Written as a negated comparison so that NaN fails along with zero and negative values.
        if (!(f > 0.0f)) {
            fail(join(path, key), "must be above 0");
        }
        return f;
    }
    std::vector<float> numbers(const json& v, const std::string& path, size_t n) const {
        // The length must match exactly, which lets vec3 and the lake centre index the result
        // without further checks.
        if (!v.is_array() || v.size() != n) {
            fail(path, "expected a list of " + std::to_string(n) + " numbers, found " + v.dump());
        }
        std::vector<float> out;
        for (const json& e : v) {
            if (!e.is_number()) {
                fail(path,
                     "expected a list of " + std::to_string(n) + " numbers, found " + v.dump());
            }
            out.push_back(e.get<float>());
        }
        return out;
    }
    engine::Vector3 vec3(const json& v, const std::string& path) const {
        const auto f = numbers(v, path, 3);
        return {f[0], f[1], f[2]};
    }
    // Both position and heading are required. The nested path keeps errors exact, as in
    // "roads[0].goal.position".
    RoadPose pose(const json& obj, const std::string& path, const char* key) const {
        const json& p = object(obj, path, key);
        const std::string at = join(path, key);
        return {vec3(member(p, at, "position"), join(at, "position")), number(p, at, "heading")};
    }

    // Top-level fields pass an empty path, which must not leave a leading dot: "world", not
    // ".world".
    static std::string join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

private:
    std::string file_;
};

// The borders count as inside. For a size of 1000 by 200 by 1000, the point (1000, 0, 500) passes
// and (500, 201, 500) doesn't.
bool insideGround(const engine::Vector3& p, const engine::Vector3& size) {
    return p.x >= 0.0f && p.x <= size.x && p.z >= 0.0f && p.z <= size.z && p.y >= 0.0f &&
           p.y <= size.y;
}

std::string extentText(const engine::Vector3& size) {
    // Rounded for reading only: a size of 999.6 is printed as 1000, while insideGround still
    // compares with 999.6.
    auto whole = [](float f) { return std::to_string(static_cast<long>(std::lround(f))); };
    return "outside the terrain (x and z 0.." + whole(size.x) + " by 0.." + whole(size.z) +
           ", heights 0.." + whole(size.y) + ")";
}

// Needs layout.size and layout.hub filled in already, since the points, goal, spawn and hub start
// are checked against them.
HillRoad readRoad(const Reader& r, const json& node, const std::string& path, int level,
                  const HillWorldLayout& layout) {
    if (!node.is_object()) {
        r.fail(path, "expected an object");
    }
    HillRoad road;
    road.level = level;
    // The field is optional and only confirms the list order: the entry at index 2 may leave it
    // out or say 3. The contains test must come first, because indexing a const json object needs
    // an existing key.
    if (node.contains("level")) {
        const json& l = node["level"];
        if (!l.is_number_integer() || l.get<int>() != level) {
            r.fail(Reader::join(path, "level"),
                   "roads are listed in level order; expected " + std::to_string(level));
        }
    }
    road.width = r.number(node, path, "width");
    if (road.width < 2.0f || road.width > 40.0f) {
        r.fail(Reader::join(path, "width"), "must be 2 to 40 metres");
    }
    const std::string pointsPath = Reader::join(path, "points");
    const json& points = r.member(node, path, "points");
    if (!points.is_array()) {
        r.fail(pointsPath, "expected a list of [x, y, z] points");
    }
    if (points.size() < 2) {
        r.fail(pointsPath, "a road needs at least 2 points");
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string at = pointsPath + "[" + std::to_string(i) + "]";
        const engine::Vector3 p = r.vec3(points[i], at);
        if (!insideGround(p, layout.size)) {
            r.fail(at, extentText(layout.size));
        }
        if (!road.points.empty()) {
            const engine::Vector3 d = p - road.points.back();
            // Measured on the ground plane, so height doesn't help: from (0, 0, 0) to (0.3, 5,
            // 0.3) is about 0.42 and is refused.
            if (std::hypot(d.x, d.z) < 0.5f) {
                r.fail(at, "less than 0.5 m from the point before");
            }
        }
        road.points.push_back(p);
    }
    road.goal = r.pose(node, path, "goal");
    if (!insideGround(road.goal.position, layout.size)) {
        r.fail(Reader::join(path, "goal.position"), extentText(layout.size));
    }
    const bool hasSpawn = node.contains("spawn");
    if (auto h = node.find("fromHub"); h != node.end()) {
        if (!h->is_boolean()) {
            r.fail(Reader::join(path, "fromHub"), "expected true or false");
        }
        road.fromHub = h->get<bool>();
    }
    // Equal values mean that both starts or neither were given, so this one test demands exactly
    // one. An explicit "fromHub": false beside a spawn is accepted.
    if (hasSpawn == road.fromHub) {
        r.fail(path, "needs either a \"spawn\" or \"fromHub\": true");
    }
    if (hasSpawn) {
        road.spawn = r.pose(node, path, "spawn");
        if (!insideGround(road.spawn->position, layout.size)) {
            r.fail(Reader::join(path, "spawn.position"), extentText(layout.size));
        }
    } else {
        // The point count check above guarantees a front point. Height is ignored here too: an
        // offset of 20 in x and 20 in z is about 28.3, which fits a hub radius of 30.
        const engine::Vector3 d = road.points.front() - layout.hub.position;
        if (std::hypot(d.x, d.z) > layout.hub.radius) {
            r.fail(pointsPath + "[0]", "a road from the hub starts within the hub's radius");
        }
    }
    return road;
}

// Only a missing key gives the fallback; a value of the wrong type throws, so a mistyped setting
// isn't silently replaced.
template <class T>
T paramOr(const json& params, const char* key, T fallback, const char* generator) {
    auto it = params.find(key);
    if (it == params.end()) {
        return fallback;
    }
    // T must be bool or an integer type, as anything but bool is checked as a whole number. JSON
    // keeps these kinds apart, so 1 isn't accepted for a bool, nor 2.0 for a whole number.
    const bool fits = std::is_same_v<T, bool> ? it->is_boolean() : it->is_number_integer();
    if (!fits) {
        throw std::runtime_error(std::string(generator) + ": \"" + key + "\" must be " +
                                 (std::is_same_v<T, bool> ? "true or false" : "a whole number"));
    }
    return it->get<T>();
}

// Has no fallback: a missing key and a value that isn't text give the same error.
std::string paramText(const json& params, const char* key, const char* generator) {
    auto it = params.find(key);
    if (it == params.end() || !it->is_string()) {
        throw std::runtime_error(std::string(generator) + ": \"" + key + "\" must be a text");
    }
    return it->get<std::string>();
}

}  // namespace

const HillRoad* HillWorldLayout::road(int level) const {
    // Level 1 is roads[0], and level 0 gives null. The returned pointer leads into roads, so it
    // lasts only as long as this layout and its unchanged list.
    if (level < 1 || level > static_cast<int>(roads.size())) {
        return nullptr;
    }
    return &roads[static_cast<size_t>(level - 1)];
}

HillWorldLayout parseHillWorldLayout(const json& doc, const std::string& file) {
    const Reader r(file);
    if (!doc.is_object()) {
        throw LayoutError(file + ": a layout is a JSON object");
    }
    HillWorldLayout layout;
    layout.file = file;
    const json& world = r.object(doc, "", "world");
    layout.size = r.vec3(r.member(world, "world", "size"), "world.size");
    if (!(layout.size.x > 0.0f && layout.size.y > 0.0f && layout.size.z > 0.0f)) {
        r.fail("world.size", "every extent must be above 0");
    }
    const json& seed = r.member(world, "world", "seed");
    // The JSON parser stores whole numbers of 0 or more as unsigned, so this refuses -1 and 2.0
    // alike.
    if (!seed.is_number_unsigned()) {
        r.fail("world.seed", "expected a whole number of 0 or more");
    }
    layout.seed = seed.get<uint64_t>();
    layout.waterLevel = r.number(world, "world", "waterLevel");
    if (layout.waterLevel <= 0.0f || layout.waterLevel >= layout.size.y) {
        r.fail("world.waterLevel", "must lie between 0 and the terrain's height");
    }

    const json& lake = r.object(doc, "", "lake");
    const auto c = r.numbers(r.member(lake, "lake", "center"), "lake.center", 2);
    layout.lake.center = {c[0], c[1]};
    layout.lake.radius = r.positive(lake, "lake", "radius");
    layout.lake.depth = r.positive(lake, "lake", "depth");
    // The bed lies at waterLevel minus depth and must stay above 0: with water at 20, a depth of
    // 19.5 passes and 20 is refused.
    if (layout.lake.depth >= layout.waterLevel) {
        r.fail("lake.depth", "the lake bed would lie below the terrain's base");
    }
    // The second centre value is z. A circle reaches furthest along the axes, so these four tests
    // are exact: a centre z of 80 allows a radius of 80, but 81 would reach -1.
    if (c[0] - layout.lake.radius < 0.0f || c[0] + layout.lake.radius > layout.size.x ||
        c[1] - layout.lake.radius < 0.0f || c[1] + layout.lake.radius > layout.size.z) {
        r.fail("lake", "the lake must lie inside the terrain");
    }

    const json& hub = r.object(doc, "", "hub");
    layout.hub.position = r.vec3(r.member(hub, "hub", "position"), "hub.position");
    if (!insideGround(layout.hub.position, layout.size)) {
        r.fail("hub.position", extentText(layout.size));
    }
    layout.hub.heading = r.number(hub, "hub", "heading");
    layout.hub.radius = r.positive(hub, "hub", "radius");

    const json& roads = r.member(doc, "", "roads");
    if (!roads.is_array() || roads.empty()) {
        r.fail("roads", "expected a list of at least one road");
    }
    for (size_t i = 0; i < roads.size(); ++i) {
        // The level comes from the position in the list, counted from 1, which is what
        // HillWorldLayout::road relies on.
        layout.roads.push_back(readRoad(r, roads[i], "roads[" + std::to_string(i) + "]",
                                        static_cast<int>(i) + 1, layout));
    }
    return layout;
}

HillWorldLayout loadHillWorldLayout(std::string_view name) {
    const auto path = engine::Assets::file("", name, ".json");
    if (!path) {
        throw LayoutError("\"" + std::string(name) + "\" is not a valid layout name");
    }
    std::string error;
    const auto text = engine::Assets::readText(*path, &error);
    if (!text) {
        throw LayoutError("layout \"" + std::string(name) + "\": " + error);
    }
    const std::string label = std::string(name) + ".json";
    json doc;
    // Rethrown as LayoutError so that a bad name, an unreadable file and broken JSON all reach the
    // caller as one type.
    try {
        doc = engine::parseJsonText(*text, label);
    } catch (const engine::SceneLoadError& e) {
        throw LayoutError(e.what());
    }
    return parseHillWorldLayout(doc, label);
}

// Registering reads no file. Each generator call loads and checks the layout again, so a layout
// error appears when the asset is generated.
void registerHillWorldGenerators() {
    engine::Generators::add("terrain.hillWorld", [](const json& p, uint64_t seed) {
        const HillWorldLayout layout =
            loadHillWorldLayout(paramText(p, "layout", "terrain.hillWorld"));
        HillWorldTerrainSettings s;
        // The defaults in HillWorldTerrainSettings serve as the fallbacks, so a scene only names
        // the values it changes.
        s.resolution = paramOr(p, "resolution", s.resolution, "terrain.hillWorld");
        s.alphamapResolution =
            paramOr(p, "alphamapResolution", s.alphamapResolution, "terrain.hillWorld");
        s.paint = paramOr(p, "paint", s.paint, "terrain.hillWorld");
        s.seed = seed;
        return engine::copiedForEveryLoad(makeHillWorldTerrain(layout, s));
    });
    // The seed is left unnamed because the mesh is built from the road alone.
    engine::Generators::add("mesh.road", [](const json& p, uint64_t) {
        const HillWorldLayout layout = loadHillWorldLayout(paramText(p, "layout", "mesh.road"));
        auto level = p.find("level");
        // Unlike the terrain settings, the level has no default, since a mesh belongs to one
        // particular road.
        if (level == p.end() || !level->is_number_integer()) {
            throw std::runtime_error("mesh.road: \"level\" must be a whole number");
        }
        const HillRoad* road = layout.road(level->get<int>());
        if (road == nullptr) {
            throw std::runtime_error("mesh.road: " + layout.file + " has no road for level " +
                                     std::to_string(level->get<int>()));
        }
        // road points into the local layout, which is destroyed on return, so the mesh has to be
        // built here and the pointer must not be kept.
        return engine::GeneratedAsset{makeRoadMesh(*road), typeid(engine::Mesh)};
    });
}

}  // namespace game

/*
 * Turns a scene name into a SceneDocument: the scene's JSON, the JSON of the prefabs it uses, and
 * the assets its generators make. Text passes a nesting check before the JSON parser sees it;
 * prefab names are then collected from the tree and loaded depth first into one map, and the
 * objects are counted. runGenerators() takes that document in a second step and fills in its
 * generated assets, looking functions up in a table shared by the whole process, so a generator
 * must be added before a scene that names it is generated. Unusable files and settings are
 * reported by throwing SceneLoadError.
 */
#include "engine/core/scene_document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/cpu_count.h"
#include "engine/core/generated_cache.h"
#include "engine/core/scene_object_count.h"

namespace engine {
namespace {

// Generators read their settings as int or float; a number past either (1E60, 2^40) would not
// convert, so such a setting is refused by name. Nesting is already limited by the parse.
std::optional<std::string> numberOutOfRange(const nlohmann::json& value, const std::string& path) {
    // The largest 32-bit int, which a double holds exactly, so the casts below lose nothing.
    constexpr double kLimit = 2147483647.0;
    if (value.is_number_float()) {
        const double v = value.get<double>();
        return std::isfinite(v) && std::fabs(v) <= kLimit ? std::nullopt : std::optional(path);
    }
    // The library counts unsigned numbers as integers too, so they are excluded here and tested on
    // their own below; reading a huge one as int64_t could turn it negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const int64_t v = value.get<int64_t>();
        // The range reaches one further down than up: -2147483648 fits, -2147483649 does not.
        const bool fits =
            v >= -static_cast<int64_t>(kLimit) - 1 && v <= static_cast<int64_t>(kLimit);
        return fits ? std::nullopt : std::optional(path);
    }
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>() <= static_cast<uint64_t>(kLimit) ? std::nullopt
                                                                      : std::optional(path);
    }
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            // The path grows on the way down, so a bad value in {"layers": [{"scale": 1e60}]} is
            // reported as "params.layers[0].scale". The first one found ends the search.
            if (auto bad = numberOutOfRange(item, path + "." + key)) {
                return bad;
            }
        }
    }
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            if (auto bad = numberOutOfRange(value[i], path + "[" + std::to_string(i) + "]")) {
                return bad;
            }
        }
    }
    return std::nullopt;
}

// Looks only at this node and its children, not inside the prefabs they name;
// loadPrefabsRecursive() repeats the search on each prefab it reads.
void collectPrefabNames(const nlohmann::json& node, std::set<std::string>& names) {
    if (!node.is_object()) {
        return;
    }
    if (auto it = node.find("prefab"); it != node.end() && it->is_string()) {
        names.insert(it->get<std::string>());
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
        for (const auto& child : *it) {
            collectPrefabNames(child, names);
        }
    }
}

void collectFromObjects(const nlohmann::json& root, std::set<std::string>& names) {
    if (auto it = root.find("objects"); it != root.end() && it->is_array()) {
        for (const auto& node : *it) {
            collectPrefabNames(node, names);
        }
    }
}

// Depth-first load. `chain` holds the prefabs whose contents are still being loaded, outermost
// first, and `into` those that are finished. If A uses B and B uses A, the chain is [A, B] when A
// comes up again, and the load is refused instead of recursing forever.
void loadPrefabsRecursive(std::string_view name,
                          std::map<std::string, PrefabDocument, std::less<>>& into,
                          std::vector<std::string>& chain) {
    // A prefab used in several places is read once. One that is still on the chain is not in the
    // map yet, so this early return cannot hide a cycle.
    if (into.contains(name)) {
        return;
    }
    for (const auto& c : chain) {
        if (c == name) {
            throw SceneLoadError("prefab \"" + std::string(name) + "\" contains itself");
        }
    }
    auto path = Assets::file("prefabs", name, ".json");
    if (!path) {
        throw SceneLoadError("\"" + std::string(name) + "\" is not a valid prefab name");
    }
    std::string error;
    auto text = Assets::readText(*path, &error);
    if (!text) {
        throw SceneLoadError("prefab \"" + std::string(name) + "\": " + error);
    }
    PrefabDocument doc{*path, parseJsonText(*text, path->string())};
    if (!doc.root.is_object()) {
        throw SceneLoadError(path->string() + ": a prefab is one object");
    }
    std::set<std::string> nested;
    collectPrefabNames(doc.root, nested);
    chain.emplace_back(name);
    for (const auto& n : nested) {
        loadPrefabsRecursive(n, into, chain);
    }
    chain.pop_back();
    // Stored after its nested prefabs, so a name in the map means that everything below it is
    // loaded as well.
    into.emplace(std::string(name), std::move(doc));
}

struct GeneratorTable {
    std::mutex mutex;
    std::map<std::string, GeneratorFn, std::less<>> fns;
};

// Created on first use, so code that registers generators during static initialisation does not
// depend on the order in which source files are initialised.
GeneratorTable& generators() {
    static GeneratorTable t;
    return t;
}

}  // namespace

// Scans the text once without parsing it. Brackets inside strings do not count: {"a": "[["}
// reaches depth 1. Mismatched brackets are not noticed here and are left to the parser.
std::optional<size_t> jsonNestingPastLimit(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // An escape covers exactly one character. In a string ending with two backslashes the
            // second is the escaped one, so the quote after it does close the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 256 open levels pass; the bracket that opens level 257 is the one returned.
            if (++depth > kMaxJsonNesting) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only with a level open, since a stray closing bracket would otherwise wrap
            // the unsigned depth.
            --depth;
        }
    }
    return std::nullopt;
}

nlohmann::json parseJsonText(const std::string& text, const std::string& fileLabel) {
    const auto where = [&](size_t byte) {
        size_t line = 1;
        size_t column = 1;
        const size_t end = std::min(byte, text.size());
        for (size_t i = 0; i + 1 < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return fileLabel + ": line " + std::to_string(line) + ", column " + std::to_string(column);
    };
    // Must come before the parse, so that no value nested too deeply is ever built. The offset
    // counts from 0, hence the + 1 for where().
    if (const auto tooDeep = jsonNestingPastLimit(text)) {
        throw SceneLoadError(where(*tooDeep + 1) + ": nested deeper than " +
                             std::to_string(kMaxJsonNesting) + " levels");
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw SceneLoadError(where(static_cast<size_t>(e.byte)) + ": not valid JSON");
    } catch (const nlohmann::json::exception& e) {
        // A number too large for any JSON type; the library does not say where.
        throw SceneLoadError(fileLabel + ": not valid JSON (" + e.what() + ")");
    }
}

void loadPrefabDocuments(std::string_view name,
                         std::map<std::string, PrefabDocument, std::less<>>& into) {
    std::vector<std::string> chain;
    loadPrefabsRecursive(name, into, chain);
}

SceneDocument parseSceneDocument(const std::string& name, int buildIndex) {
    auto path = Assets::file("scenes", name, ".json");
    if (!path) {
        throw SceneLoadError("\"" + name + "\" is not a valid scene name");
    }
    std::string error;
    auto text = Assets::readText(*path, &error);
    if (!text) {
        throw SceneLoadError("scene \"" + name + "\": " + error);
    }
    SceneDocument doc;
    doc.name = name;
    doc.buildIndex = buildIndex;
    doc.file = *path;
    doc.root = parseJsonText(*text, path->string());
    if (!doc.root.is_object()) {
        throw SceneLoadError(path->string() + ": a scene file is a JSON object with \"objects\"");
    }
    std::set<std::string> prefabNames;
    collectFromObjects(doc.root, prefabNames);
    for (const auto& p : prefabNames) {
        // All names share one map, so a prefab already brought in by an earlier one is not read
        // again.
        loadPrefabDocuments(p, doc.prefabs);
    }
    // Refused here, on the loader's thread, before generators run or any object is made.
    countSceneObjects(doc);
    doc.objectsCounted = true;
    return doc;
}

void Generators::add(std::string name, GeneratorFn fn) {
    // Cached results are looked up by generator name, and the line below may put a different
    // function under a name already in use. This also has to run before `name` is moved away.
    GeneratedCache::forget(name);
    std::lock_guard lock(generators().mutex);
    generators().fns.insert_or_assign(std::move(name), std::move(fn));
}

// Returns a copy, so the caller can run the function without holding the lock. An unknown name
// gives an empty function, which tests as false.
GeneratorFn Generators::find(std::string_view name) {
    std::lock_guard lock(generators().mutex);
    auto it = generators().fns.find(name);
    return it == generators().fns.end() ? GeneratorFn{} : it->second;
}

namespace {

// One entry of the "generate" list with its outcome. A single worker fills in `made` or `error`,
// and they are read only after the workers have been joined.
struct GenerateJob {
    std::string id;
    std::string generator;
    GeneratorFn fn;
    uint64_t seed = 1;
    nlohmann::json params;
    GeneratedAsset made;
    std::exception_ptr error;
};

// Every entry is checked before any generator runs, so a malformed list costs no generation.
std::vector<GenerateJob> readGenerateList(const nlohmann::json& list, const std::string& where) {
    if (!list.is_array()) {
        throw SceneLoadError(where + ": expected a list");
    }
    std::vector<GenerateJob> jobs;
    jobs.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
            !entry.contains("generator") || !entry["generator"].is_string()) {
            throw SceneLoadError(where + " item " + std::to_string(i) +
                                 ": needs \"id\" and \"generator\" texts");
        }
        GenerateJob job;
        job.id = entry["id"].get<std::string>();
        job.generator = entry["generator"].get<std::string>();
        job.fn = Generators::find(job.generator);
        if (!job.fn) {
            throw SceneLoadError(where + " \"" + job.id + "\": no generator named \"" +
                                 job.generator + "\"");
        }
        // Without a seed the job keeps 1. The parser stores only non-negative whole numbers as
        // unsigned, so -3 and 1.5 are both refused.
        if (auto s = entry.find("seed"); s != entry.end()) {
            if (!s->is_number_unsigned()) {
                throw SceneLoadError(where + " \"" + job.id + "\": seed must be a whole number");
            }
            job.seed = s->get<uint64_t>();
        }
        job.params = entry.value("params", nlohmann::json::object());
        if (const auto bad = numberOutOfRange(job.params, "params")) {
            throw SceneLoadError(where + " \"" + job.id + "\": " + *bad +
                                 " is out of range for a generator setting");
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

}  // namespace

// Blocks until every job has ended. `progress` may be called from helper threads, though never by
// two at once.
void runGenerators(SceneDocument& doc, const std::function<void(float)>& progress) {
    auto it = doc.root.find("generate");
    if (it == doc.root.end()) {
        progress(1.0f);
        return;
    }
    const std::string where = doc.file.string() + ": generate";
    std::vector<GenerateJob> jobs = readGenerateList(*it, where);
    const size_t total = jobs.size();
    if (total == 0) {
        progress(1.0f);
        return;
    }
    // Generators are independent and seeded, so they run side by side; the results and the
    // first error are taken in list order, so every run loads the same.
    std::atomic<size_t> next{0};
    std::mutex progressMutex;
    size_t done = 0;
    const auto work = [&] {
        // Each index goes to exactly one thread and the vector no longer changes size, so a job
        // needs no lock.
        for (size_t i = next.fetch_add(1); i < total; i = next.fetch_add(1)) {
            GenerateJob& job = jobs[i];
            try {
                job.made = GeneratedCache::get(job.generator, job.params, job.seed, job.fn);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // with its job and the remaining jobs still run.
                job.error = std::current_exception();
            }
            // Counting and reporting under one lock keeps the values rising: four jobs report
            // 0.25, 0.5, 0.75 and 1. Failed jobs count too.
            std::lock_guard lock(progressMutex);
            progress(static_cast<float>(++done) / static_cast<float>(total));
        }
    };
    // The calling thread works as well, hence one helper fewer: 3 jobs on 8 CPUs start 2 helpers,
    // 10 jobs on 4 CPUs start 3. Both numbers must be at least 1 or the subtraction wraps; the
    // early return above ensures it for `total`.
    const size_t helpers = std::min(total, static_cast<size_t>(availableCpus())) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& t : threads) {
        t.join();
    }
    // If the second and fifth jobs both fail, the second is reported whichever ended first. When
    // two entries share an id, the later one replaces the earlier.
    for (GenerateJob& job : jobs) {
        if (job.error) {
            try {
                std::rethrow_exception(job.error);
            } catch (const std::exception& e) {
                throw SceneLoadError(where + " \"" + job.id + "\": " + e.what());
            }
        }
        doc.generated[job.id] = std::move(job.made);
    }
}

}  // namespace engine

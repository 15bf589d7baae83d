/*
 * Supplies the addresses behind the menu links, taking each from a JSON file when it is usable and
 * from the built-in set otherwise. load() starts from builtin() and overwrites entries one at a
 * time, so a single bad entry does not cost the others. One table ties JSON keys to struct members
 * and also serves to spot unknown keys. get() loads the file once and keeps the result.
 */
#include "platform/links.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_document.h"
#include "platform/link_opener.h"

namespace platform {
namespace {

// Pairs a JSON key with a pointer to the member it fills, so one loop can handle every link.
struct Entry {
    const char* key;
    std::string Links::*link;
};

constexpr Entry kEntries[] = {
    {"rate", &Links::rate},
    {"moreGames", &Links::moreGames},
    {"donate", &Links::donate},
    {"fullVersion", &Links::fullVersion},
    {"shareStore", &Links::shareStore},
};

}  // namespace

Links Links::builtin() {
    // The values are matched by position, so their order must follow the declaration order of the
    // members in Links.
    return {
        "market://details?id=com.slopester.game",
        "market://search?q=pub:Slopester",
        "https://www.slopester.com/donate",
        "market://details?id=com.slopester.game.pro",
        "https://play.google.com/store/apps/details?id=com.slopester.game",
    };
}

Links Links::load(const std::filesystem::path& file) {
    // Starting from the full built-in set lets every early return below hand back usable links.
    Links links = builtin();
    const std::string label = file.string();
    std::string error;
    const auto text = engine::Assets::readText(file, &error);
    if (!text) {
        engine::Log::engineError("links: " + error + "; using the built-in links");
        return links;
    }
    nlohmann::json root;
    try {
        root = engine::parseJsonText(*text, label);
    } catch (const engine::SceneLoadError& e) {
        engine::Log::engineError(std::string(e.what()) + "; using the built-in links");
        return links;
    }
    if (!root.is_object()) {
        engine::Log::engineError(label + ": expected an object of link name to address");
        return links;
    }
    for (const Entry& e : kEntries) {
        auto it = root.find(e.key);
        if (it == root.end()) {
            engine::Log::engineError(label + ": \"" + e.key +
                                     "\" is missing; using the built-in one");
        } else if (!it->is_string() || !isOpenableLink(it->get_ref<const std::string&>())) {
            // The type test comes first in the condition because get_ref throws on a value that is
            // not a string.
            engine::Log::engineError(label + ": \"" + e.key + "\" is " + it->dump() +
                                     ", not an http, https or market link; using the built-in one");
        } else {
            links.*e.link = it->get<std::string>();
        }
    }
    for (const auto& [key, value] : root.items()) {
        bool known = false;
        for (const Entry& e : kEntries) {
            known |= key == e.key;
        }
        if (!known) {
            engine::Log::engineWarning(label + ": unknown link \"" + key + "\" is ignored");
        }
    }
    return links;
}

const Links& Links::get() {
    static std::once_flag once;
    static Links links;
    // Concurrent first callers wait for the one load. The asset root is read at that moment, so it
    // must be set before the first call, and later edits to the file are not picked up.
    std::call_once(once, [] { links = load(engine::Assets::root() / "links.json"); });
    return links;
}

}  // namespace platform

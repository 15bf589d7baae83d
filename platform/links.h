#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The store and web addresses the menus open, kept in one settings file, assets/links.json:
//   {"rate": "market://...", "moreGames": "...", "donate": "https://...",
//    "fullVersion": "...", "shareStore": "https://..."}
struct Links {
    std::string rate;         // this game's store page, to rate it
    std::string moreGames;    // the publisher's other games
    std::string donate;       // a web page taking donations
    std::string fullVersion;  // the paid version's store page
    std::string shareStore;   // a web store link that works off the phone, for sharing

    // The addresses the game ships with.
    static Links builtin();
    // The file's links. A missing or malformed file, a missing entry, or one that would not
    // open (see isOpenableLink) is an engine error naming the file and entry; the built-in
    // address then stands in for it.
    static Links load(const std::filesystem::path& file);
    // Assets::root()/links.json, read on first use.
    static const Links& get();
};

}  // namespace platform

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::store_detail {

// "<file><suffix>": the names SQLite and the store give the files beside a store.
std::filesystem::path withSuffix(const std::filesystem::path& file, std::string_view suffix);

struct MovedAside {
    std::filesystem::path to;  // where the main file went; empty when it did not move
    std::string error;         // empty when the file and every companion moved
};

// Renames `file` and its SQLite companions to the first free "<file>.corrupt-N" so that a bad save
// stays on disk for inspection and the path is clear for a fresh store.
MovedAside moveAside(const std::filesystem::path& file);

// Renames only the write-ahead log of `file` and its index to "<file>.corrupt-N-wal" and
// "<file>.corrupt-N-shm", leaving the database file in place; `to` is where the log went.
MovedAside moveLogAside(const std::filesystem::path& file);

}  // namespace engine::store_detail

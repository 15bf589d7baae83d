#pragma once

#include <filesystem>
#include <string>

namespace engine::store_detail {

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

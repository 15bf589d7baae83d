#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace soak {

// What a store file held at one moment: its integrity verdict and its integer values (the soak
// checks integers only; text and float rows are counted but not compared).
struct StoreSnapshot {
    bool readable = false;  // false while the file is missing or locked mid-change
    bool intact = false;    // the file opened, is ours and passed integrity_check
    std::string problem;    // why it is not intact
    std::map<std::string, long long> ints;
    int rows = 0;
};

// Reads the live file through a read-only connection, as another process would while the game
// runs; whatever it sees has been committed.
StoreSnapshot readLive(const std::filesystem::path& store);

// Reads a copy of the file and its write-ahead log made in `scratch`, so that recovering the log
// happens in the copy and the game still finds its files exactly as the kill left them.
StoreSnapshot readCopy(const std::filesystem::path& store, const std::filesystem::path& scratch);

}  // namespace soak

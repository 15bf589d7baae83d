#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_backup;

namespace engine::store_detail {

inline constexpr int kBackupCount = 3;

// "<store>.bak-N": 1 is the newest copy, kBackupCount the oldest.
std::filesystem::path backupPath(const std::filesystem::path& store, int n);

// When the backup was taken, in seconds since 1970, from the record it carries; 0 when it has
// none or cannot be read.
int64_t backupTakenAt(const std::filesystem::path& backup);

// Copies a checked backup into `to` through SQLite, by way of a temporary file and a rename so
// that a kill never leaves half a store at `to`.
bool restoreBackup(const std::filesystem::path& backup, const std::filesystem::path& to,
                   std::string& error);

// A copy of an open store taken a few pages at a time on the frame, so that it never costs a
// frame more than a page write or two. Commits made on the source connection meanwhile reach the
// copy as well. When the copy is complete it becomes "bak-1" and the older copies move down one;
// that last part (its journal switch, close and renames can wait on the disk) runs on a thread of
// its own that touches only the copy, while step() keeps reporting Running.
class StoreBackup {
public:
    enum class Progress { Running, Done, Failed };

    // nullptr with `error` set when the copy cannot be started (the directory cannot be written).
    static std::unique_ptr<StoreBackup> start(sqlite3* source, const std::filesystem::path& store,
                                              int64_t takenAt, std::string& error);
    // Abandons an unfinished copy and removes its temporary file; the backups stay as they were.
    // Waits for a finish already under way.
    ~StoreBackup();
    StoreBackup(const StoreBackup&) = delete;
    StoreBackup& operator=(const StoreBackup&) = delete;

    Progress step();
    const std::string& error() const { return error_; }

private:
    StoreBackup() = default;
    Progress fail(const std::string& what);
    bool finish();

    std::filesystem::path store_;
    std::filesystem::path temp_;
    int64_t takenAt_ = 0;
    sqlite3* dest_ = nullptr;
    sqlite3_backup* backup_ = nullptr;
    bool finished_ = false;
    std::string error_;
    // Owns `dest_`, `finished_` and `error_` until it is ready.
    std::future<bool> finishing_;
};

}  // namespace engine::store_detail

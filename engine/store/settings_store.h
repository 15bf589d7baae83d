#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Typed key-value save data: every read comes from memory, changed keys reach the database file
// in one transaction when the engine commits at the end of a frame.
class SettingsStore {
public:
    // Opens or creates the store at `file`. A file that cannot be opened as a store (garbage
    // bytes, a SQLite database that is not ours, a truncated file, any damage SQLite's full
    // integrity check finds, a key seen twice) is renamed aside, never
    // deleted, to a free name next to it ("progress.db.corrupt-1", "-2"...) together with its
    // -wal/-shm companions, with one engine error naming both paths, and a fresh store is started
    // at `file`, unless one of the rolling backups beside it ("progress.db.bak-1" to "-3",
    // newest first) passes the same check: that one is restored (a backup that fails the check
    // is moved aside as well). `recovery` reports what happened. Missing parent directories are
    // created; when they cannot be, the store logs an error and keeps its values in memory only. A
    // valid store that cannot be written (a read-only location, a full disk) is still read and
    // never moved aside: the store starts out not saving (see `saving`) and later commits try to
    // reach the file again, as they do when no file could be reached or made at all.
    static std::unique_ptr<SettingsStore> open(const std::filesystem::path& file);
    static std::unique_ptr<SettingsStore> inMemory();
    // Commits what is still pending so that closing never loses the last frame's writes.
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key that is absent or holds a value of another type reads as the default.
    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;
    bool hasKey(std::string_view key) const;

    // Writing the value and type already stored costs nothing; any other write is visible to
    // reads at once and pending until the next commit. A NaN float is refused with a warning
    // because the database cannot hold it.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    // Writes every pending key in one transaction; with nothing pending it runs no SQL. On
    // failure it returns false and keeps the changes pending for the next commit; the first
    // failure of an outage logs one engine warning, the commit that ends it one engine info line.
    // While the file could not be reached, a commit first tries to open it again, taking in keys
    // written there that the store does not hold yet.
    bool commit();
    // The end-of-frame commit: while saving fails it tries again only once a back-off has passed
    // (1 s, doubling to 30 s) on `nowSeconds`, any clock that never runs backwards.
    bool commitIfDue(double nowSeconds);
    size_t pendingCount() const;
    std::vector<std::string> pendingKeys() const;

    // Keeps the rolling backups: the first call after a store opened writable takes one, later
    // calls one every `intervalSeconds` on `nowSeconds` (any clock that never runs backwards).
    // A copy runs a few pages per call and never blocks the frame; a failed one logs an engine
    // warning and is tried again at the next interval. A store that cannot be written takes none.
    void backupIfDue(double nowSeconds, double intervalSeconds = kBackupIntervalSeconds);
    bool backingUp() const;
    static constexpr double kBackupIntervalSeconds = 600.0;

    // What opening did about a damaged file: nothing, restored a backup, started fresh, or set
    // aside a write-ahead log older than the file and kept the file as last saved.
    struct Recovery {
        enum class Kind { None, Restored, Fresh, LogSetAside };
        Kind kind = Kind::None;
        std::filesystem::path backup;  // the backup restored
        int64_t takenAt = 0;           // when it was taken, seconds since 1970; 0 when unknown
    };
    const Recovery& recovery() const;
    // False while changes cannot reach the file and wait in memory.
    bool saving() const;
    // How many times saving has stopped since the store opened, so that the player can be told
    // once for each time.
    int savingStops() const;
    const std::filesystem::path& file() const;          // empty when the values live in memory only
    const std::filesystem::path& movedAsideTo() const;  // empty unless a bad file was moved aside

private:
    struct Impl;
    SettingsStore();
    std::unique_ptr<Impl> impl_;
};

// Where the save data lives: $XDG_DATA_HOME/slopester when XDG_DATA_HOME is set and absolute,
// else $HOME/.local/share/slopester, else ./slopester-data.
std::filesystem::path defaultDataDir();
inline constexpr const char* kStoreFileName = "progress.db";
// Creates `dir` when missing. Returns why it cannot hold the store (it is not a directory, or it
// cannot be created), or an empty text when it can. A directory that exists but cannot be written
// is fine: the store is read from it and plays on without saving.
std::string prepareDataDir(const std::filesystem::path& dir);

// The process-wide store that game code reads and writes through.
class Settings {
public:
    // Does not take ownership; a store that is destroyed while in use is let go of by itself.
    // nullptr goes back to a private in-memory store.
    static void use(SettingsStore* store);
    static SettingsStore& store();
    static int getInt(std::string_view key, int defaultValue = 0);
    static float getFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string getString(std::string_view key, std::string_view defaultValue = "");
    static bool hasKey(std::string_view key);
    static void setInt(std::string_view key, int value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
};

}  // namespace engine

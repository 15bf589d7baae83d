#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::store_detail {

using SettingValue = std::variant<int, float, std::string>;

// One settings database file: recognises it as ours (or initialises an empty one), loads its
// rows and writes batches of values in one transaction each.
class SqliteDatabase {
public:
    enum class Status {
        Opened,
        NotAStore,    // the file exists but holds something else, or is damaged
        Unavailable,  // the file could not be reached at all; nothing about it is known
        ReadOnly,     // a store, read in full, that cannot be written right now; no database
        StaleLog,     // the write-ahead log beside the file is older than the file; untouched
    };
    struct OpenResult {
        Status status = Status::Unavailable;
        std::string reason;
        std::unique_ptr<SqliteDatabase> database;
    };
    using RowSink = std::function<void(std::string key, SettingValue value)>;

    // Opens the file for reading and writing, creating it when missing. Rows of a type the store
    // cannot hold are skipped with an engine warning. Only an Opened or ReadOnly result has
    // delivered every row; after any other result the rows delivered are to be discarded.
    static OpenResult open(const std::filesystem::path& file, const RowSink& sink,
                           bool waitForWriters = true);
    // Loads a store that cannot be opened for writing (a read-only location, a full disk) without
    // creating or changing anything there; ReadOnly when it holds a store.
    static OpenResult read(const std::filesystem::path& file, const RowSink& sink);
    ~SqliteDatabase();

    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // beginWrite, any number of writeValue, then finishWrite; abandonWrite after a failed step.
    bool beginWrite();
    bool writeValue(std::string_view key, const SettingValue& value);
    bool finishWrite();
    void abandonWrite();
    const std::string& lastError() const { return lastError_; }
    // For copying the open store into a backup.
    sqlite3* connection() const { return db_; }

private:
    enum class Access { ReadWrite, ReadOnly };
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    static OpenResult openAs(const std::filesystem::path& file, const std::string& name, int flags,
                             Access access, const RowSink& sink, bool waitForWriters);
    Status prepare(std::string& reason);
    Status load(const std::filesystem::path& file, const RowSink& sink, std::string& reason);
    bool fail(std::string_view what);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* selectAll_ = nullptr;
    uint32_t userVersion_ = 0;  // as of the last commit
    std::string lastError_;
};

}  // namespace engine::store_detail

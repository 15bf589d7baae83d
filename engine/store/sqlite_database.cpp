#include "engine/store/sqlite_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine::store_detail {
namespace {

// Written into the database header so that a SQLite file of another program is told apart from
// ours without guessing from its tables. Spells "Slop".
constexpr int32_t kApplicationId = 0x536C6F70;
constexpr int kSchemaVersion = 1;
// The header's user version holds the layout version in its low byte and, above it, a count of
// commits that wraps. In WAL mode page 1 reaches the database file only at a checkpoint, so the
// count in the file's own bytes against the count seen through the log tells a log that is older
// than the file.
constexpr uint32_t kLayoutMask = 0xff;
constexpr int kCommitShift = 8;
constexpr uint32_t kCommitMask = 0xffffff;

uint32_t commitCount(int64_t userVersion) {
    return (static_cast<uint32_t>(userVersion) >> kCommitShift) & kCommitMask;
}

// The user version as the database file holds it, before SQLite reads any log beside it; -1 when
// the file holds no SQLite header.
int64_t userVersionInFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[64];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0) {
        return -1;
    }
    return static_cast<int64_t>(header[60]) << 24 | static_cast<uint32_t>(header[61]) << 16 |
           static_cast<uint32_t>(header[62]) << 8 | static_cast<uint32_t>(header[63]);
}

// A log is stale when the file already holds commits after its last one; the count wraps, so
// "after" is within half its range.
bool logIsBehind(uint32_t inFile, uint32_t throughLog) {
    const uint32_t ahead = (inFile - throughLog) & kCommitMask;
    return ahead != 0 && ahead <= kCommitMask / 2;
}
// Opening may have to wait for another process finishing a write; a frame's commit never waits,
// it fails and is retried by the next frame instead.
constexpr int kOpenBusyTimeoutMs = 1000;

using Status = SqliteDatabase::Status;

// A plain SQLITE_ERROR while reading a file that opened is about its contents (such as a header
// naming a format this SQLite cannot read), not about reaching it.
Status classify(int rc) {
    const int primary = rc & 0xff;
    // A settings file is small: running out of memory reading it means its header claims far
    // more than the file holds.
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
                   primary == SQLITE_NOMEM
               ? Status::NotAStore
               : Status::Unavailable;
}

std::string describe(sqlite3* db, std::string_view what) {
    return std::string(what) + ": " + sqlite3_errmsg(db);
}

// Runs a statement made of constants only and hands its first row to `read`; a statement that
// returns no row leaves the output untouched.
template <typename Read>
int queryRow(sqlite3* db, const char* sql, Read&& read) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            read(stmt);
        }
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

int queryText(sqlite3* db, const char* sql, std::string& out) {
    out.clear();
    return queryRow(db, sql, [&](sqlite3_stmt* stmt) {
        if (const unsigned char* text = sqlite3_column_text(stmt, 0)) {
            out.assign(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        }
    });
}

int queryInt(sqlite3* db, const char* sql, int64_t& out) {
    out = 0;
    return queryRow(db, sql, [&](sqlite3_stmt* stmt) { out = sqlite3_column_int64(stmt, 0); });
}

// Journal settings that make a frame's commit cost tens of microseconds: WAL appends without an
// fsync and a killed process still keeps every committed transaction.
void configureJournal(sqlite3* db, const std::filesystem::path& file) {
    std::string mode;
    if (queryText(db, "PRAGMA journal_mode=WAL", mode) != SQLITE_OK || mode != "wal") {
        Log::engineWarning("settings store " + file.string() +
                           ": write-ahead log unavailable, commits will be slower");
    }
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

int initialise(sqlite3* db) {
    std::string sql = "BEGIN IMMEDIATE;";
    sql += "PRAGMA application_id=" + std::to_string(kApplicationId) + ";";
    sql += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    sql += "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";
    sql += "COMMIT;";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

// Reading the rows does not visit free pages or the table's inner structure that later writes
// depend on, and the quick check skips key order, so a damaged key would be written again as a
// second row that wins at a later start. A settings file is a few pages: the full check costs
// well under a millisecond.
Status checkIntact(sqlite3* db, std::string& reason) {
    std::string check;
    const int rc = queryText(db, "PRAGMA integrity_check(1)", check);
    if (rc != SQLITE_OK) {
        reason = describe(db, "it is damaged");
        return classify(rc);
    }
    if (check != "ok") {
        reason = "it is damaged: " + check;
        return Status::NotAStore;
    }
    return Status::Opened;
}

// A header can name a newer write format: SQLite then reads the file but refuses every write, and
// each commit would fail. A file the game has no permission to write is not damaged: it is left
// untouched, and its commits fail as for any location the game cannot write to.
Status checkWritable(sqlite3* db, std::string& reason) {
    if (sqlite3_db_readonly(db, "main") != 1) {
        return Status::Opened;
    }
    const char* path = sqlite3_db_filename(db, "main");
    if (path == nullptr || ::access(path, W_OK) != 0) {
        return Status::Opened;
    }
    reason = "its format can be read but not written";
    return Status::NotAStore;
}

// A store file is either one we made or a database with nothing in it yet; anything else is
// reported with the reason it is not a store. An empty database is made ours only when it can be
// written.
Status recognise(sqlite3* db, bool writable, std::string& reason) {
    int64_t applicationId = 0;
    int rc = queryInt(db, "PRAGMA application_id", applicationId);
    if (rc != SQLITE_OK) {
        reason = describe(db, "cannot read it");
        return classify(rc);
    }
    if (applicationId == 0) {
        int64_t objects = 0;
        rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects);
        if (rc != SQLITE_OK) {
            reason = describe(db, "cannot read it");
            return classify(rc);
        }
        if (objects != 0) {
            reason = "it is a SQLite database of another program";
            return Status::NotAStore;
        }
        // An empty database can still be damaged; made ours, it would be refused at the next start
        // with everything written to it.
        if (const Status intact = checkIntact(db, reason); intact != Status::Opened) {
            return intact;
        }
        if (!writable) {
            return Status::Opened;
        }
        rc = initialise(db);
        if (rc != SQLITE_OK) {
            reason = describe(db, "cannot initialise it");
            return classify(rc);
        }
        return Status::Opened;
    }
    if (applicationId != kApplicationId) {
        reason = "it is a SQLite database of another program (application id " +
                 std::to_string(applicationId) + ")";
        return Status::NotAStore;
    }
    int64_t version = 0;
    rc = queryInt(db, "PRAGMA user_version", version);
    if (rc != SQLITE_OK) {
        reason = describe(db, "cannot read it");
        return classify(rc);
    }
    if ((static_cast<uint32_t>(version) & kLayoutMask) != kSchemaVersion) {
        reason = "it has unknown layout version " +
                 std::to_string(static_cast<uint32_t>(version) & kLayoutMask);
        return Status::NotAStore;
    }
    if (const Status intact = checkIntact(db, reason); intact != Status::Opened) {
        return intact;
    }
    return writable ? checkWritable(db, reason) : Status::Opened;
}

// No logged transaction waits in the -wal file, so the database file alone holds the whole store.
bool logIsEmpty(const std::filesystem::path& file) {
    std::filesystem::path log = file;
    log += "-wal";
    std::error_code ec;
    const auto size = std::filesystem::file_size(log, ec);
    constexpr std::uintmax_t kLogHeaderBytes = 32;
    return ec ? !std::filesystem::exists(log, ec) && !ec : size <= kLogHeaderBytes;
}

// A URI that opens `file` as a file nothing changes, so SQLite reads it without its -shm index.
std::string immutableUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

SqliteDatabase::OpenResult SqliteDatabase::open(const std::filesystem::path& file,
                                                const RowSink& sink, bool waitForWriters) {
    return openAs(file, file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                  Access::ReadWrite, sink, waitForWriters);
}

SqliteDatabase::OpenResult SqliteDatabase::read(const std::filesystem::path& file,
                                                const RowSink& sink) {
    // Rows reach the caller only from an attempt that read them all.
    std::vector<std::pair<std::string, SettingValue>> rows;
    const RowSink collect = [&rows](std::string key, SettingValue value) {
        rows.emplace_back(std::move(key), std::move(value));
    };
    OpenResult result =
        openAs(file, file.string(), SQLITE_OPEN_READONLY, Access::ReadOnly, collect, true);
    // Where its -shm index cannot be created SQLite refuses to read a WAL-mode file at all.
    if (result.status == Status::Unavailable && logIsEmpty(file)) {
        rows.clear();
        result = openAs(file, immutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        Access::ReadOnly, collect, true);
    }
    if (result.status == Status::ReadOnly) {
        for (auto& [key, value] : rows) {
            sink(std::move(key), std::move(value));
        }
    }
    return result;
}

SqliteDatabase::OpenResult SqliteDatabase::openAs(const std::filesystem::path& file,
                                                  const std::string& name, int flags, Access access,
                                                  const RowSink& sink, bool waitForWriters) {
    OpenResult result;
    const int64_t versionInFile = access == Access::ReadWrite ? userVersionInFile(file) : -1;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(raw));
    if (rc != SQLITE_OK) {
        result.reason = raw != nullptr ? describe(raw, "cannot open it") : "out of memory";
        result.status = classify(rc);
        return result;
    }
    // Until the file is known to be ours, closing it must leave its bytes exactly as they were,
    // so a foreign write-ahead log is not folded into its database on the way out.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(raw, waitForWriters ? kOpenBusyTimeoutMs : 0);

    result.status = recognise(raw, access == Access::ReadWrite, result.reason);
    if (result.status == Status::Opened) {
        int64_t version = 0;
        const int versionRc = queryInt(raw, "PRAGMA user_version", version);
        database->userVersion_ = static_cast<uint32_t>(version);
        if (versionRc != SQLITE_OK) {
            result.status = classify(versionRc);
            result.reason = describe(raw, "cannot read it");
        } else if (versionInFile >= 0 &&
                   logIsBehind(commitCount(versionInFile), commitCount(version))) {
            // Closed without a checkpoint, the file keeps its newer pages.
            result.status = Status::StaleLog;
            result.reason = "its write-ahead log holds commit " +
                            std::to_string(commitCount(version)) + " while the file holds " +
                            std::to_string(commitCount(versionInFile));
            return result;
        }
    }
    if (result.status == Status::Opened) {
        result.status = database->prepare(result.reason);
    }
    if (result.status == Status::Opened) {
        result.status = database->load(file, sink, result.reason);
    }
    if (result.status != Status::Opened) {
        return result;
    }
    // SQLite opens a file it may not write (a read-only file or mount) for reading only.
    if (access == Access::ReadOnly || sqlite3_db_readonly(raw, "main") == 1) {
        result.status = Status::ReadOnly;
        result.reason = "it is read-only";
        return result;
    }
    // Only now, as switching the journal rewrites the header of a file that may not be ours.
    configureJournal(raw, file);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(raw, 0);
    result.database = std::move(database);
    return result;
}

SqliteDatabase::~SqliteDatabase() {
    for (sqlite3_stmt* stmt : {begin_, commit_, rollback_, upsert_, selectAll_}) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db_);
}

Status SqliteDatabase::prepare(std::string& reason) {
    struct Statement {
        sqlite3_stmt** slot;
        const char* sql;
    };
    // Keys and values only ever travel as bound parameters of these.
    const Statement statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)"},
        {&selectAll_, "SELECT key, value FROM settings"},
    };
    for (const Statement& s : statements) {
        const int rc =
            sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
        if (rc != SQLITE_OK) {
            reason = describe(db_, "unexpected layout");
            // A missing table or column in a file carrying our id is damage, not a lost disk.
            return (rc & 0xff) == SQLITE_ERROR ? Status::NotAStore : classify(rc);
        }
    }
    return Status::Opened;
}

Status SqliteDatabase::load(const std::filesystem::path& file, const RowSink& sink,
                            std::string& reason) {
    const auto skip = [&](std::string_view key, std::string_view why) {
        Log::engineWarning("settings store " + file.string() + ": skipped key '" +
                           std::string(key) + "': " + std::string(why));
    };
    // The primary key makes every key unique; one seen twice means the table is damaged and
    // which copy is current cannot be told.
    std::unordered_set<std::string> seen;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(selectAll_)) == SQLITE_ROW) {
        if (sqlite3_column_type(selectAll_, 0) != SQLITE_TEXT) {
            skip("?", "the key is not text");
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(selectAll_, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(selectAll_, 0)));
        if (!seen.insert(key).second) {
            reason = "it is damaged: key '" + key + "' appears twice";
            sqlite3_reset(selectAll_);
            return Status::NotAStore;
        }
        switch (sqlite3_column_type(selectAll_, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(selectAll_, 1);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                    skip(key, "integer " + std::to_string(v) + " does not fit 32 bits");
                    break;
                }
                sink(std::move(key), static_cast<int>(v));
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(selectAll_, 1);
                if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
                    skip(key, "number " + std::to_string(v) + " is out of float range");
                    break;
                }
                sink(std::move(key), static_cast<float>(v));
                break;
            }
            case SQLITE_TEXT:
                sink(std::move(key),
                     std::string(reinterpret_cast<const char*>(sqlite3_column_text(selectAll_, 1)),
                                 static_cast<size_t>(sqlite3_column_bytes(selectAll_, 1))));
                break;
            case SQLITE_BLOB:
                skip(key, "the value is a BLOB");
                break;
            default:
                skip(key, "the value is NULL");
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        reason = describe(db_, "cannot read its rows");
    }
    sqlite3_reset(selectAll_);
    return rc == SQLITE_DONE ? Status::Opened : classify(rc);
}

bool SqliteDatabase::beginWrite() {
    const int rc = sqlite3_step(begin_);
    const bool ok = rc == SQLITE_DONE || fail("cannot start a transaction");
    sqlite3_reset(begin_);
    return ok;
}

bool SqliteDatabase::writeValue(std::string_view key, const SettingValue& value) {
    // The bound texts outlive the step, so SQLite need not copy them.
    sqlite3_bind_text64(upsert_, 1, key.data() != nullptr ? key.data() : "", key.size(),
                        SQLITE_STATIC, SQLITE_UTF8);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(upsert_, 2, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(upsert_, 2, static_cast<double>(*f));
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text64(upsert_, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    const int rc = sqlite3_step(upsert_);
    const bool ok = rc == SQLITE_DONE || fail("cannot write key '" + std::string(key) + "'");
    sqlite3_reset(upsert_);
    return ok;
}

bool SqliteDatabase::finishWrite() {
    const uint32_t next = (userVersion_ & kLayoutMask) |
                          ((commitCount(userVersion_) + 1) & kCommitMask) << kCommitShift;
    // A number of ours; PRAGMA takes no bound parameters.
    const std::string bump = "PRAGMA user_version=" + std::to_string(static_cast<int32_t>(next));
    if (sqlite3_exec(db_, bump.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot count the commit");
    }
    const int rc = sqlite3_step(commit_);
    const bool ok = rc == SQLITE_DONE || fail("cannot commit");
    sqlite3_reset(commit_);
    if (ok) {
        userVersion_ = next;
    }
    return ok;
}

void SqliteDatabase::abandonWrite() {
    if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_step(rollback_);
        sqlite3_reset(rollback_);
    }
}

bool SqliteDatabase::fail(std::string_view what) {
    lastError_ = describe(db_, what);
    return false;
}

}  // namespace engine::store_detail

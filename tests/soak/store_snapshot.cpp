#include "store_snapshot.h"

#include <sqlite3.h>

#include <system_error>

namespace soak {
namespace {

// The id the game writes into its store files' header ("Slop").
constexpr long long kApplicationId = 0x536C6F70;

std::string firstText(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    *rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (*rc == SQLITE_OK) {
        *rc = sqlite3_step(stmt);
        if (*rc == SQLITE_ROW) {
            if (const unsigned char* t = sqlite3_column_text(stmt, 0)) {
                out = reinterpret_cast<const char*>(t);
            }
            *rc = SQLITE_OK;
        } else if (*rc == SQLITE_DONE) {
            *rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

StoreSnapshot readOpen(sqlite3* db, bool checkEverything) {
    StoreSnapshot s;
    int rc = SQLITE_OK;
    // One read transaction, so the id, the check and the rows all see the same commit.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::string id = firstText(db, "PRAGMA application_id", &rc);
    if (rc != SQLITE_OK) {
        s.problem = std::string("cannot read it: ") + sqlite3_errmsg(db);
        return s;
    }
    s.readable = true;
    if (std::stoll(id.empty() ? "0" : id) != kApplicationId) {
        // A store that is still being created has no id yet and no rows to lose.
        s.intact = id.empty() || id == "0";
        if (!s.intact) {
            s.problem = "application id " + id;
        }
        return s;
    }
    const std::string check =
        firstText(db, checkEverything ? "PRAGMA integrity_check" : "PRAGMA quick_check", &rc);
    if (rc != SQLITE_OK || check != "ok") {
        s.problem = "integrity_check: " + (rc != SQLITE_OK ? sqlite3_errmsg(db) : check);
        return s;
    }
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++s.rows;
        if (sqlite3_column_type(stmt, 1) == SQLITE_INTEGER && sqlite3_column_text(stmt, 0)) {
            s.ints[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                sqlite3_column_int64(stmt, 1);
        }
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE) {
        s.problem = std::string("cannot read its rows: ") + sqlite3_errmsg(db);
        return s;
    }
    s.intact = true;
    return s;
}

StoreSnapshot readFile(const std::filesystem::path& file, int flags, bool checkEverything) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        StoreSnapshot s;
        s.problem = std::string("cannot open it: ") + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return s;
    }
    // Closing must never fold the log into the database behind the game's back.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 200);
    StoreSnapshot s = readOpen(db, checkEverything);
    sqlite3_close(db);
    return s;
}

}  // namespace

StoreSnapshot readLive(const std::filesystem::path& store) {
    std::error_code ec;
    if (!std::filesystem::exists(store, ec)) {
        return {};
    }
    StoreSnapshot s = readFile(store, SQLITE_OPEN_READONLY, false);
    // A reader can lose a race with the game's own first write of the file; only a verdict on
    // a readable file counts.
    if (!s.intact) {
        s.readable = false;
    }
    return s;
}

StoreSnapshot readCopy(const std::filesystem::path& store, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    StoreSnapshot s;
    if (!fs::exists(store, ec)) {
        s.readable = true;
        s.intact = true;
        return s;
    }
    const fs::path copy = scratch / store.filename();
    fs::copy_file(store, copy, ec);
    fs::path wal = store;
    wal += "-wal";
    if (fs::exists(wal, ec)) {
        fs::path walCopy = copy;
        walCopy += "-wal";
        fs::copy_file(wal, walCopy, ec);
    }
    if (ec) {
        s.problem = "cannot copy it: " + ec.message();
        return s;
    }
    s = readFile(copy, SQLITE_OPEN_READWRITE, true);
    s.readable = true;
    return s;
}

}  // namespace soak

#pragma once

#include <sqlite3.h>

#include <filesystem>

namespace testing_support {

// Whether a store file the game wrote holds `key`, read straight from SQLite (never through the
// store under test).
inline bool storeHolds(const std::filesystem::path& db, const char* key) {
    sqlite3* conn = nullptr;
    bool found = false;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT 1 FROM settings WHERE key = ?1", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
            found = sqlite3_step(stmt) == SQLITE_ROW;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
    return found;
}

}  // namespace testing_support

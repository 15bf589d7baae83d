/*
 * Keeps numbered copies of a store using SQLite's online backup API, and brings one back on
 * request. A new copy grows in a temporary file beside the store, a few pages per step() call, and
 * takes a backup name only once it is complete and closed. The last stage goes to another thread
 * through a future. Until that future is ready, step() and the destructor must not touch the
 * members the thread works on, so both check it first. Restoring is one blocking call and follows
 * the same pattern of temporary file, then rename.
 */
#include "engine/store/store_backup.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>

#include "engine/store/move_aside.h"

namespace engine::store_detail {
namespace {

// The file is a few pages, so a copy takes a frame or two and no frame writes more than this.
constexpr int kPagesPerStep = 4;

// Reads the handle's latest error, so it must run before that handle is closed or used again. A
// null handle means SQLite could not even allocate one.
std::string message(sqlite3* db, const std::string& what) {
    return what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

// Removes a temporary file of ours left by a copy that was cut short.
void removeTemp(const std::filesystem::path& temp) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    // SQLite could take a leftover rollback journal for that of the next file created under this
    // name and play it back into it.
    std::filesystem::remove(withSuffix(temp, "-journal"), ec);
}

}  // namespace

std::filesystem::path backupPath(const std::filesystem::path& store, int n) {
    return withSuffix(store, ".bak-" + std::to_string(n));
}

int64_t backupTakenAt(const std::filesystem::path& backup) {
    sqlite3* db = nullptr;
    int64_t at = 0;
    if (sqlite3_open_v2(backup.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Opening does not yet read the file, so one that is not a database fails here. That, a
        // missing table and an empty table all leave the time at 0.
        if (sqlite3_prepare_v2(db, "SELECT at FROM backup_taken", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            at = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    // A failed open can still hand back a handle, which has to be closed too; closing null does
    // nothing.
    sqlite3_close(db);
    return at;
}

bool restoreBackup(const std::filesystem::path& backup, const std::filesystem::path& to,
                   std::string& error) {
    const std::filesystem::path temp = withSuffix(to, ".restoring");
    removeTemp(temp);
    sqlite3* source = nullptr;
    sqlite3* dest = nullptr;
    bool ok = sqlite3_open_v2(backup.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (!ok) {
        error = message(source, "cannot open " + backup.string());
    }
    // The comma expression stores the message and then yields false, so a failed open both reports
    // itself and clears `ok`.
    ok = ok && (sqlite3_open_v2(temp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                nullptr) == SQLITE_OK ||
                (error = message(dest, "cannot create " + temp.string()), false));
    if (ok) {
        sqlite3_backup* copy = sqlite3_backup_init(dest, "main", source, "main");
        // -1 copies all remaining pages in one call. There is no retry, so a busy source also
        // counts as a failure.
        ok = copy != nullptr && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        // Finish comes before `&& ok` so that it runs even after a failed step; given null it
        // returns SQLITE_OK, and `ok` stays false.
        ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
        if (!ok) {
            error = message(dest, "cannot copy " + backup.string() + " to " + temp.string());
        }
    }
    sqlite3_close(dest);
    sqlite3_close(source);
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(temp, to, ec);
        if (ec) {
            error = "cannot rename " + temp.string() + " to " + to.string() + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        removeTemp(temp);
    }
    return ok;
}

std::unique_ptr<StoreBackup> StoreBackup::start(sqlite3* source, const std::filesystem::path& store,
                                                int64_t takenAt, std::string& error) {
    std::unique_ptr<StoreBackup> b(new StoreBackup());
    b->store_ = store;
    b->temp_ = withSuffix(store, ".bak-new");
    b->takenAt_ = takenAt;
    removeTemp(b->temp_);
    if (sqlite3_open_v2(b->temp_.c_str(), &b->dest_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        error = message(b->dest_, "cannot create " + b->temp_.string());
        return nullptr;
    }
    // A backup guards against a damaged save, not against power loss: no fsync on the frame.
    sqlite3_exec(b->dest_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // `source` must stay open until the matching sqlite3_backup_finish. Errors from starting the
    // copy are recorded on the destination handle.
    b->backup_ = sqlite3_backup_init(b->dest_, "main", source, "main");
    if (b->backup_ == nullptr) {
        error = message(b->dest_, "cannot start copying into " + b->temp_.string());
        return nullptr;
    }
    return b;
}

StoreBackup::~StoreBackup() {
    // A result nobody collected may still be in the making, and the thread uses this object's
    // members.
    if (finishing_.valid()) {
        finishing_.wait();
    }
    if (backup_ != nullptr) {
        sqlite3_backup_finish(backup_);
    }
    sqlite3_close(dest_);
    if (!finished_) {
        removeTemp(temp_);
    }
}

StoreBackup::Progress StoreBackup::fail(const std::string& what) {
    error_ = message(dest_, what);
    return Progress::Failed;
}

StoreBackup::Progress StoreBackup::step() {
    if (finishing_.valid()) {
        if (finishing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return Progress::Running;
        }
        // get() empties the future, so later calls skip this block and repeat the outcome from
        // `finished_` or `error_`.
        return finishing_.get() ? Progress::Done : Progress::Failed;
    }
    if (finished_) {
        return Progress::Done;
    }
    if (!error_.empty()) {
        return Progress::Failed;
    }
    // A store of 10 pages takes three calls, copying 4, 4 and 2; the third returns SQLITE_DONE.
    const int rc = sqlite3_backup_step(backup_, kPagesPerStep);
    // Busy and locked are passing states: the copy stays valid and the next call tries again.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        return Progress::Running;
    }
    // Called whatever `rc` was, since it frees the copy and releases the source before the other
    // thread starts.
    const int finishRc = sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (rc != SQLITE_DONE || finishRc != SQLITE_OK) {
        return fail("cannot copy the store into " + temp_.string());
    }
    try {
        finishing_ = std::async(std::launch::async, [this] { return finish(); });
    } catch (const std::system_error&) {
        // No thread to be had: finish here rather than lose the copy.
        return finish() ? Progress::Done : Progress::Failed;
    }
    return Progress::Running;
}

bool StoreBackup::finish() {
    // The copy carries its own time, and as a single self-contained file it is read back without
    // a log or index beside it. The time is a number of ours, never outside text.
    const std::string sql =
        "PRAGMA journal_mode=DELETE;"
        "BEGIN;"
        "CREATE TABLE IF NOT EXISTS backup_taken(at INTEGER NOT NULL);"
        "DELETE FROM backup_taken;"
        "INSERT INTO backup_taken(at) VALUES(" +
        std::to_string(takenAt_) + ");COMMIT;";
    if (sqlite3_exec(dest_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail("cannot record the time in " + temp_.string());
        return false;
    }
    if (sqlite3_close(dest_) != SQLITE_OK) {
        fail("cannot close " + temp_.string());
        return false;
    }
    dest_ = nullptr;
    std::error_code ec;
    // Oldest first, so each target name is already vacated: bak-2 replaces bak-3, bak-1 becomes
    // bak-2, and the new copy takes bak-1. Gaps in the numbering are skipped.
    for (int n = kBackupCount - 1; n >= 1; --n) {
        const std::filesystem::path older = backupPath(store_, n);
        if (std::filesystem::exists(older, ec)) {
            std::filesystem::rename(older, backupPath(store_, n + 1), ec);
            if (ec) {
                // Set directly, as `dest_` is null by now and fail() would report running out of
                // memory.
                error_ = "cannot rename " + older.string() + ": " + ec.message();
                return false;
            }
        }
    }
    std::filesystem::rename(temp_, backupPath(store_, 1), ec);
    if (ec) {
        error_ = "cannot rename " + temp_.string() + ": " + ec.message();
        return false;
    }
    // Set only after the last rename; on any earlier return the destructor still removes the
    // temporary file.
    finished_ = true;
    return true;
}

}  // namespace engine::store_detail

/*
 * Keeps typed settings in a map in memory and carries changed entries to an SQLite file. Opening
 * fills the map from the file, or from a backup when the file is damaged. Reads touch the map
 * alone; a write changes the map and queues the entry, and a commit writes the queue in one
 * transaction. While the file cannot be written the queue stays, and timed commits back off before
 * trying again. Backups copy from the same database connection, a step per call. The static
 * functions at the end forward to whichever store the engine's context currently names.
 */
#include "engine/store/settings_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/store/move_aside.h"
#include "engine/store/sqlite_database.h"
#include "engine/store/store_backup.h"

namespace engine {

using store_detail::SettingValue;
using store_detail::SqliteDatabase;
using store_detail::StoreBackup;

namespace {

// Lets lookups take a string_view without building a std::string per read.
struct KeyHash {
    using is_transparent = void;
    // The transparent hash works only together with the transparent std::equal_to<> in Values. The
    // standard gives a string and a view of the same characters equal hashes, so a key stored as
    // one is found by the other.
    size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

struct Entry {
    SettingValue value;
    // True exactly while the entry stands in Impl::pending, which keeps a key from being queued
    // twice.
    bool pending = false;
};

using Values = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

bool sameValue(int stored, int value) {
    return stored == value;
}
// Bitwise, so that writing -0.0 over 0.0 is stored as written.
bool sameValue(float stored, float value) {
    return std::bit_cast<uint32_t>(stored) == std::bit_cast<uint32_t>(value);
}
bool sameValue(const std::string& stored, std::string_view value) {
    return stored == value;
}

// Long enough that a store that cannot be written costs nothing measurable, short enough that
// progress reaches the file soon after the disk or location recovers.
constexpr double kFirstRetrySeconds = 1.0;
constexpr double kLongestRetrySeconds = 30.0;

// Held by the engine's context.
struct CurrentStore {
    // Null means that no store was chosen, and Settings::store() then falls back to the private
    // one.
    SettingsStore* value = nullptr;
};
// Returns a reference to the slot itself, so that callers can assign the current store as well as
// read it.
SettingsStore*& currentStore() {
    return Context::current().state<CurrentStore>().value;
}

// Zero stands for an unknown time here, not for the first second of 1970. The text takes 19
// characters for a four-digit year, so 32 bytes leave room; strftime returns 0 if it does not fit.
std::string localTime(int64_t secondsSince1970) {
    if (secondsSince1970 == 0) {
        return "at an unknown time";
    }
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&t, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
        return "at an unknown time";
    }
    return text;
}

// Values set while no store is in use; they end with the engine like the rest of its state.
struct PrivateStore {
    std::unique_ptr<SettingsStore> store = SettingsStore::inMemory();
};
SettingsStore& privateStore() {
    return *Context::current().state<PrivateStore>().store;
}

}  // namespace

// The state behind one store. An empty `file` means memory only; a set `file` with a null
// `database` means the file is still to be reached, which commit() tries through reconnect().
struct SettingsStore::Impl {
    Values values;
    // Points into `values`, whose nodes never move and are never erased.
    std::vector<Values::value_type*> pending;
    // Set only after an open that can write. A failed transaction does not reset it, so the next
    // commit tries again on the same connection.
    std::unique_ptr<SqliteDatabase> database;
    // After `database`, so that an unfinished copy lets go of its source first.
    std::unique_ptr<StoreBackup> backup;
    // Empty until the first backupIfDue() call, since the caller's clock is not known before then.
    std::optional<double> nextBackupAt;
    // Whether the first backup is due at once or one interval later. It is false after a fresh
    // start that replaced a damaged file.
    bool backupAtStart = true;
    std::filesystem::path file;
    std::filesystem::path movedAsideTo;
    Recovery recovery;
    // Marks an outage: set by stopSaving() and cleared only by a commit that reaches the file. A
    // store that failed over to memory only has it set for good.
    bool failing = false;
    int savingStops = 0;
    // The current back-off in seconds; 0 means that the next failure starts again at the shortest
    // delay.
    double retryDelay = 0.0;
    // On the clock passed to commitIfDue(), and looked at only while `failing` is true. Its
    // initial 0 lets the first commit after a failed open run at once on a clock that starts at
    // zero or later.
    double retryAt = 0.0;

    // Once per outage, however many commits fail in it.
    void stopSaving(const std::string& reason) {
        if (failing) {
            return;
        }
        failing = true;
        ++savingStops;
        Log::engineWarning("settings store " + file.string() + " cannot be written (" + reason +
                           "); playing on with the values in memory and retrying");
    }

    // Reaches a file that could not be written before. Keys found there that memory lacks were
    // never read, so they are taken in; memory wins for every other key.
    bool reconnect(std::string& reason) {
        // Rows gather in a map of their own, so a failed open leaves `values` as it was.
        Values rows;
        const SqliteDatabase::RowSink sink = [&rows](std::string key, SettingValue value) {
            rows.insert_or_assign(std::move(key), Entry{std::move(value)});
        };
        // Never waits for another writer on a frame, and never moves the file aside from here:
        // whatever it holds was judged when the store opened.
        SqliteDatabase::OpenResult opened = SqliteDatabase::open(file, sink, false);
        // A file that opens read-only counts as a failure here too, because the caller is about to
        // write.
        if (opened.status != SqliteDatabase::Status::Opened) {
            reason = opened.reason;
            return false;
        }
        // try_emplace leaves an existing entry and its pending flag alone. Growing the map may
        // rehash it, but the pointers in `pending` stay valid. Entries taken in are not pending,
        // as the file already has them.
        for (auto& [key, entry] : rows) {
            values.try_emplace(key, std::move(entry));
        }
        database = std::move(opened.database);
        return true;
    }

    // The file was damaged and is gone aside: the newest backup that passes the same check as the
    // store becomes the store, and only without one does a fresh store start. `loaded` ends up
    // holding the rows of what was opened.
    SqliteDatabase::OpenResult restoreNewestBackup(Values& loaded,
                                                   const SqliteDatabase::RowSink& sink,
                                                   std::string& outcome) {
        const std::string name = "settings store " + file.string();
        // Assumes that no backup works out; the values set here stand unless the loop restores one
        // and overwrites them.
        recovery.kind = Recovery::Kind::Fresh;
        backupAtStart = false;
        // The first pass over a backup only checks it. The rows that count are read later, from
        // the restored copy at `file`.
        const SqliteDatabase::RowSink ignore = [](std::string, SettingValue) {};
        for (int n = 1; n <= store_detail::kBackupCount; ++n) {
            const std::filesystem::path backup = store_detail::backupPath(file, n);
            std::error_code ec;
            if (!std::filesystem::exists(backup, ec)) {
                continue;
            }
            // read() reports success as ReadOnly, so that is the good result below, unlike for
            // open().
            const SqliteDatabase::OpenResult checked = SqliteDatabase::read(backup, ignore);
            if (checked.status == SqliteDatabase::Status::NotAStore) {
                // Kept for inspection, and out of the way of later backups.
                const store_detail::MovedAside moved = store_detail::moveAside(backup);
                Log::engineError(name + ": backup " + backup.string() + " is damaged too (" +
                                 checked.reason + ")" +
                                 (moved.to.empty() ? "; cannot move it aside (" + moved.error + ")"
                                                   : "; moved it aside to " + moved.to.string()));
                continue;
            }
            // An unreadable backup has not been shown to be damaged, so it stays where it is and
            // the next older one is tried.
            if (checked.status != SqliteDatabase::Status::ReadOnly) {
                Log::engineWarning(name + ": cannot read backup " + backup.string() + " (" +
                                   checked.reason + ")");
                continue;
            }
            const int64_t takenAt = store_detail::backupTakenAt(backup);
            std::string error;
            if (!store_detail::restoreBackup(backup, file, error)) {
                Log::engineError(name + ": cannot restore backup " + backup.string() + " (" +
                                 error + ")");
                continue;
            }
            // The sink adds to `loaded` on each open, so rows from an earlier attempt must go
            // first or they would mix with those of this backup.
            loaded.clear();
            SqliteDatabase::OpenResult opened = SqliteDatabase::open(file, sink);
            // ReadOnly is accepted as well: the restored values can be played even if the file
            // cannot be written yet.
            if (opened.status == SqliteDatabase::Status::Opened ||
                opened.status == SqliteDatabase::Status::ReadOnly) {
                recovery = {Recovery::Kind::Restored, backup, takenAt};
                backupAtStart = true;
                outcome = " and restored the newest good backup " + backup.string() + ", taken " +
                          localTime(takenAt);
                return opened;
            }
            Log::engineError(name + ": the copy of backup " + backup.string() + " does not open (" +
                             opened.reason + ")");
            // Clears the path, so that the next backup, or the fresh store after the loop, does
            // not meet the bad copy.
            store_detail::moveAside(file);
        }
        loaded.clear();
        outcome = " and started a fresh store, as no backup was good";
        // With the path clear, this open creates an empty store. It can still fail, and the caller
        // handles whatever status comes back.
        return SqliteDatabase::open(file, sink);
    }

    // The pointer goes into the map and is null for an absent key; the typed getters pass it
    // straight to std::get_if, which accepts null.
    const SettingValue* find(std::string_view key) const {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second.value;
    }

    // T is the type to store and V the type passed in; they differ for strings, where a view is
    // compared first and copied only when it has changed.
    template <typename T, typename V>
    void write(std::string_view key, const V& value) {
        auto it = values.find(key);
        if (it == values.end()) {
            // Naming T picks the variant's alternative outright, so a string view becomes a stored
            // std::string without relying on conversion rules.
            it = values.emplace(std::string(key), Entry{SettingValue(std::in_place_type<T>, value)})
                     .first;
        } else if (T* stored = std::get_if<T>(&it->second.value)) {
            if (sameValue(*stored, value)) {
                return;
            }
            *stored = value;
        } else {
            // A change of type is always a change, even if the numbers agree: writing float 1.0
            // over int 1 replaces the value and queues it.
            it->second.value.template emplace<T>(value);
        }
        // A key changed several times before a commit is queued once, and the commit writes its
        // latest value. Going from 5 to 6 and back to 5 still leaves it queued.
        if (!it->second.pending) {
            it->second.pending = true;
            pending.push_back(&*it);
        }
    }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

// Calls commit() rather than commitIfDue(), so a running back-off does not hold up this last
// attempt. Afterwards the store takes itself out of the context if it is the current one, so that
// Settings is not left with a dangling pointer.
SettingsStore::~SettingsStore() {
    if (!impl_->file.empty() && !impl_->pending.empty()) {
        commit();
    }
    if (currentStore() == this) {
        currentStore() = nullptr;
    }
}

std::unique_ptr<SettingsStore> SettingsStore::inMemory() {
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<SettingsStore>(new SettingsStore());
}

// Always returns a usable store, never null. `s.file` stays empty until the outcome is known, so
// an early return leaves a store that commits in memory only. The steps run in order: directory,
// stale log, read-only fallback, damaged file, and each may replace `opened` for the next.
std::unique_ptr<SettingsStore> SettingsStore::open(const std::filesystem::path& file) {
    std::unique_ptr<SettingsStore> store = inMemory();
    Impl& s = *store->impl_;
    const std::string name = "settings store " + file.string();
    const std::string inMemoryOnly = "; keeping settings in memory only";
    // Sets the flags directly instead of through stopSaving(), since each caller logs its own
    // error. With no file, commits succeed without clearing `failing`, so saving() stays false for
    // the life of the store.
    const auto memoryOnly = [&s] {
        s.failing = true;
        s.savingStops = 1;
    };
    if (file.empty()) {
        Log::engineError("settings store: no file given" + inMemoryOnly);
        memoryOnly();
        return store;
    }
    // A bare name such as "progress.db" has no parent, so there is nothing to create.
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            Log::engineError(name + ": cannot create " + file.parent_path().string() + " (" +
                             ec.message() + ")" + inMemoryOnly);
            memoryOnly();
            return store;
        }
    }

    {
        // Something other than a file there is no save to read and never becomes one.
        std::error_code ec;
        const auto status = std::filesystem::status(file, ec);
        // status() follows links, so a link to a regular file passes. A missing file passes too
        // and is created by the open below.
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            Log::engineError(name + " is not a file" + inMemoryOnly);
            memoryOnly();
            return store;
        }
    }

    Values loaded;
    // Shared by each open and read below, which is why `loaded` is cleared before another attempt.
    // Its entries start out not pending, because they came from the file.
    const SqliteDatabase::RowSink sink = [&loaded](std::string key, SettingValue value) {
        loaded.insert_or_assign(std::move(key), Entry{std::move(value)});
    };
    SqliteDatabase::OpenResult opened = SqliteDatabase::open(file, sink);
    if (opened.status == SqliteDatabase::Status::StaleLog) {
        // Replayed, the log would turn values back to ones the file has already moved past.
        const store_detail::MovedAside moved = store_detail::moveLogAside(file);
        // Opening the file again with the old log still beside it would replay that log, so the
        // store gives up on the file instead.
        if (!moved.error.empty()) {
            Log::engineError(name + ": " + opened.reason + ", and it cannot be moved aside (" +
                             moved.error + ")" + inMemoryOnly);
            memoryOnly();
            return store;
        }
        Log::engineError(name + ": " + opened.reason + "; moved the log aside to " +
                         moved.to.string() + " and kept the file as last saved");
        s.movedAsideTo = moved.to;
        s.recovery.kind = Recovery::Kind::LogSetAside;
        loaded.clear();
        opened = SqliteDatabase::open(file, sink);
    }
    std::string notWritable;
    if (opened.status == SqliteDatabase::Status::Unavailable) {
        // What cannot be opened for writing may still be read: a valid save in a read-only
        // location or on a full disk is played, never replaced.
        notWritable = opened.reason;
        loaded.clear();
        // The result may be ReadOnly, which keeps the rows, or NotAStore, which leads into the
        // damaged-file branch below.
        opened = SqliteDatabase::read(file, sink);
    }
    if (opened.status == SqliteDatabase::Status::NotAStore) {
        loaded.clear();
        notWritable.clear();
        const store_detail::MovedAside moved = store_detail::moveAside(file);
        // An empty `to` means that the main file is still in place, so a fresh store there would
        // overwrite it.
        if (moved.to.empty()) {
            Log::engineError(name + " cannot be opened as a store (" + opened.reason +
                             ") and cannot be moved aside (" + moved.error + ")" + inMemoryOnly);
            memoryOnly();
            return store;
        }
        s.movedAsideTo = moved.to;
        // Set early because restoreNewestBackup() builds its paths from it; the failure branch
        // below has to clear it again.
        s.file = file;
        s.recovery.kind = Recovery::Kind::Fresh;
        const std::string damaged = name + " cannot be opened as a store (" + opened.reason +
                                    "); moved it aside to " + moved.to.string();
        if (!moved.error.empty()) {
            // A companion left behind would be read as part of the fresh store.
            Log::engineError(damaged);
            Log::engineError(name + ": " + moved.error + inMemoryOnly);
            s.file.clear();
            memoryOnly();
            return store;
        }
        std::string outcome;
        opened = s.restoreNewestBackup(loaded, sink, outcome);
        // Logged after the restore so that one line tells both the damage and the outcome; errors
        // about single backups come before it.
        Log::engineError(damaged + outcome);
        if (opened.status == SqliteDatabase::Status::Unavailable) {
            notWritable = opened.reason;
        }
    }
    // From here on commits aim at the file, even when this open did not reach it.
    s.file = file;
    s.values = std::move(loaded);
    switch (opened.status) {
        case SqliteDatabase::Status::Opened:
            s.database = std::move(opened.database);
            break;
        case SqliteDatabase::Status::ReadOnly:
            // `database` stays null here, so the next commit with changes tries to open the file
            // for writing.
            s.stopSaving(notWritable.empty()
                             ? opened.reason
                             : "it can be read, but opening it to write failed: " + notWritable);
            break;
        default:
            // Nothing could be read: the file is left as it is, and reached again by a later
            // commit, which takes in whatever it holds then.
            s.values.clear();
            s.stopSaving(opened.reason);
            break;
    }
    return store;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    // std::get_if returns null for a null pointer and for another type alike, so both cases end in
    // the default. An int is not converted for getFloat(), nor a float for getInt().
    const int* v = std::get_if<int>(impl_->find(key));
    return v != nullptr ? *v : defaultValue;
}

float SettingsStore::getFloat(std::string_view key, float defaultValue) const {
    const float* v = std::get_if<float>(impl_->find(key));
    return v != nullptr ? *v : defaultValue;
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
    const std::string* v = std::get_if<std::string>(impl_->find(key));
    return v != nullptr ? *v : std::string(defaultValue);
}

bool SettingsStore::hasKey(std::string_view key) const {
    return impl_->find(key) != nullptr;
}

void SettingsStore::setInt(std::string_view key, int value) {
    impl_->write<int>(key, value);
}

void SettingsStore::setFloat(std::string_view key, float value) {
    // Checked before the map is touched, so the key keeps its earlier value.
    if (std::isnan(value)) {
        Log::engineWarning("settings store: refused NaN for key '" + std::string(key) + "'");
        return;
    }
    impl_->write<float>(key, value);
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
    impl_->write<std::string>(key, value);
}

// Entries leave the queue only after the whole transaction has succeeded. On any failure the queue
// and its flags stay as they are, and the next commit writes all of it again.
bool SettingsStore::commit() {
    Impl& s = *impl_;
    if (s.pending.empty()) {
        return true;
    }
    if (!s.file.empty()) {
        std::string reason;
        // The only place that reconnects, and it is reached only with changes waiting: a store
        // with nothing to save does not reopen its file.
        if (s.database == nullptr && !s.reconnect(reason)) {
            s.stopSaving(reason);
            return false;
        }
        SqliteDatabase& db = *s.database;
        bool ok = db.beginWrite();
        // `ok` carries the first failure through: it ends the loop, skips finishWrite() and leads
        // to abandonWrite().
        for (size_t i = 0; ok && i < s.pending.size(); ++i) {
            ok = db.writeValue(s.pending[i]->first, s.pending[i]->second.value);
        }
        ok = ok && db.finishWrite();
        if (!ok) {
            db.abandonWrite();
            s.stopSaving(db.lastError());
            return false;
        }
        // Runs before the queue is cleared, so the count is the number of keys just saved.
        if (s.failing) {
            s.failing = false;
            Log::engineInfo("settings store " + s.file.string() + " can be written again; saved " +
                            std::to_string(s.pending.size()) + " changes");
        }
    }
    // A memory-only store comes straight here. Flags and list are reset together; a flag left set
    // would keep that key from ever being queued again.
    for (Values::value_type* entry : s.pending) {
        entry->second.pending = false;
    }
    s.pending.clear();
    return true;
}

// Returns true when nothing is waiting, even during an outage. While saving works there is no
// delay, and each call with changes commits at once.
bool SettingsStore::commitIfDue(double nowSeconds) {
    Impl& s = *impl_;
    if (s.pending.empty()) {
        return true;
    }
    if (s.failing && nowSeconds < s.retryAt) {
        return false;
    }
    if (commit()) {
        s.retryDelay = 0.0;
        return true;
    }
    // Failures in a row give delays of 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to the
    // limit. A first failure at time 10 sets the next try to 11, and a failure then sets it to 13.
    s.retryDelay = s.retryDelay == 0.0 ? kFirstRetrySeconds
                                       : std::min(s.retryDelay * 2.0, kLongestRetrySeconds);
    s.retryAt = nowSeconds + s.retryDelay;
    return false;
}

size_t SettingsStore::pendingCount() const {
    return impl_->pending.size();
}

std::vector<std::string> SettingsStore::pendingKeys() const {
    std::vector<std::string> keys;
    keys.reserve(impl_->pending.size());
    for (const Values::value_type* entry : impl_->pending) {
        keys.push_back(entry->first);
    }
    // The queue is in order of first change; sorting gives callers a stable order by key.
    std::sort(keys.begin(), keys.end());
    return keys;
}

void SettingsStore::backupIfDue(double nowSeconds, double intervalSeconds) {
    Impl& s = *impl_;
    if (!s.nextBackupAt) {
        // With a first call at time 100 and an interval of 600, the first backup is due at 100, or
        // at 700 when `backupAtStart` is false.
        s.nextBackupAt = s.backupAtStart ? nowSeconds : nowSeconds + intervalSeconds;
    }
    if (s.backup == nullptr) {
        // The due time is left alone while the store cannot be written, so an overdue backup
        // starts on the first call after saving recovers. This test guards only the start; a copy
        // already running goes on.
        if (s.database == nullptr || s.failing || nowSeconds < *s.nextBackupAt) {
            return;
        }
        std::string error;
        // The backup is stamped with wall-clock time, while `nowSeconds` serves only for
        // scheduling and may count from any point.
        s.backup = StoreBackup::start(s.database->connection(), s.file,
                                      static_cast<int64_t>(std::time(nullptr)), error);
        if (s.backup == nullptr) {
            Log::engineWarning("settings store " + s.file.string() + ": cannot take a backup (" +
                               error + "); playing on");
            // Without a new due time, each later call would try and warn again.
            s.nextBackupAt = nowSeconds + intervalSeconds;
            return;
        }
    }
    // One step per call, including the call that started the copy.
    const StoreBackup::Progress progress = s.backup->step();
    if (progress == StoreBackup::Progress::Running) {
        return;
    }
    if (progress == StoreBackup::Progress::Failed) {
        Log::engineWarning("settings store " + s.file.string() + ": cannot take a backup (" +
                           s.backup->error() + "); playing on");
    }
    // Comes after the warning, which still reads the error from this object. The next interval
    // counts from the end of the copy: one that starts at 100 and ends at 103 is followed by the
    // next at 703.
    s.backup.reset();
    s.nextBackupAt = nowSeconds + intervalSeconds;
}

bool SettingsStore::backingUp() const {
    return impl_->backup != nullptr;
}

const SettingsStore::Recovery& SettingsStore::recovery() const {
    return impl_->recovery;
}

bool SettingsStore::saving() const {
    return !impl_->failing;
}

int SettingsStore::savingStops() const {
    return impl_->savingStops;
}

const std::filesystem::path& SettingsStore::file() const {
    return impl_->file;
}

const std::filesystem::path& SettingsStore::movedAsideTo() const {
    return impl_->movedAsideTo;
}

std::filesystem::path defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is not absolute, so it is passed over in favour of HOME.
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "slopester";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "slopester";
    }
    return std::filesystem::path(".") / "slopester-data";
}

std::string prepareDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    // Follows links, so a link to a directory is accepted. If the status cannot be read, the
    // directory does not count as existing and the attempt to create it supplies the reason.
    const auto status = std::filesystem::status(dir, ec);
    if (std::filesystem::exists(status)) {
        return std::filesystem::is_directory(status) ? "" : "it is not a directory";
    }
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return "cannot create it (" + ec.message() + ")";
    }
    return "";
}

void Settings::use(SettingsStore* store) {
    // Only the pointer changes: values already set in the previous store are not carried over to
    // the new one.
    currentStore() = store;
}

SettingsStore& Settings::store() {
    return currentStore() != nullptr ? *currentStore() : privateStore();
}

// This and the functions below look the store up on each call, so a change made through use()
// takes effect from the next call.
int Settings::getInt(std::string_view key, int defaultValue) {
    return store().getInt(key, defaultValue);
}

float Settings::getFloat(std::string_view key, float defaultValue) {
    return store().getFloat(key, defaultValue);
}

std::string Settings::getString(std::string_view key, std::string_view defaultValue) {
    return store().getString(key, defaultValue);
}

bool Settings::hasKey(std::string_view key) {
    return store().hasKey(key);
}

void Settings::setInt(std::string_view key, int value) {
    store().setInt(key, value);
}

void Settings::setFloat(std::string_view key, float value) {
    store().setFloat(key, value);
}

void Settings::setString(std::string_view key, std::string_view value) {
    store().setString(key, value);
}

}  // namespace engine

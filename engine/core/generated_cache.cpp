/*
 * Runs each generator outside the lock and shares its result through a future stored under a text
 * key. The first caller for a key inserts a pending entry and generates; later callers find that
 * entry and wait on it. File reads noted meanwhile on the generating thread become the entry's
 * stamps, which get compares with the disk before handing out a finished entry. One mutex guards
 * the map.
 */
#include "engine/core/generated_cache.h"

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/main_thread.h"

namespace engine {
namespace {

// A file as it was when the generator read it: changed contents change its time or size.
struct FileStamp {
    std::filesystem::path path;
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    bool exists = false;
};

FileStamp stampOf(const std::filesystem::path& path) {
    FileStamp s;
    s.path = path;
    std::error_code ec;
    s.time = std::filesystem::last_write_time(path, ec);
    // An unreadable time or size leaves exists false, so a missing file is recorded as well.
    if (ec) {
        return s;
    }
    s.size = std::filesystem::file_size(path, ec);
    s.exists = !ec;
    return s;
}

bool stillTheSame(const FileStamp& was) {
    const FileStamp now = stampOf(was.path);
    // A file that was missing and still is counts as unchanged; one that has since appeared does
    // not.
    return now.exists == was.exists &&
           (!was.exists || (now.time == was.time && now.size == was.size));
}

struct Entry {
    std::string generator;
    std::shared_future<GeneratedAsset> made;
    std::vector<FileStamp> files;  // written before `made` is ready
};

struct CacheState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries;
};

CacheState& state() {
    static CacheState s;
    return s;
}

// The files read by the generator running on this thread.
thread_local std::vector<FileStamp>* readsOfThisThread = nullptr;

std::string keyOf(std::string_view generator, const nlohmann::json& params, uint64_t seed) {
    // Objects dump with sorted keys, so equal settings give equal keys.
    std::string key(generator);
    // Line breaks separate the parts: generator "g", seed 7, root "/a" and empty object settings
    // give "g\n7\n/a\n{}".
    key += '\n';
    key += std::to_string(seed);
    key += '\n';
    key += Assets::root().string();
    key += '\n';
    key += params.dump();
    return key;
}

bool isReady(const Entry& e) {
    // A zero wait only polls, so this can be called with the cache's mutex held.
    return e.made.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Assets may hold device objects, which only the main thread may free.
void releaseOnMainThread(std::shared_ptr<Entry> dropped) {
    if (dropped && !MainThread::isMainThread()) {
        MainThread::post([dropped = std::move(dropped)]() mutable { dropped.reset(); });
    }
}

// An asset with a copy function is duplicated for each caller, so the kept value stays as the
// generator made it; without one, callers share the kept value.
GeneratedAsset handOut(const GeneratedAsset& kept) {
    if (!kept.copy) {
        return kept;
    }
    GeneratedAsset copy = kept;
    copy.value = kept.copy(kept.value);
    return copy;
}

}  // namespace

GeneratedAsset GeneratedCache::get(std::string_view generator, const nlohmann::json& params,
                                   uint64_t seed, const GeneratorFn& fn) {
    const std::string key = keyOf(generator, params, seed);
    CacheState& s = state();
    std::shared_ptr<Entry> entry;
    std::shared_ptr<Entry> stale;
    std::promise<GeneratedAsset> promise;
    bool mine = false;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.entries.find(key);
        // Only a finished entry has its files checked: until the future is ready, the generating
        // thread may still write them.
        if (it != s.entries.end() && isReady(*it->second)) {
            for (const FileStamp& f : it->second->files) {
                if (!stillTheSame(f)) {
                    stale = it->second;
                    s.entries.erase(it);
                    it = s.entries.end();
                    break;
                }
            }
        }
        if (it != s.entries.end()) {
            entry = it->second;
        } else {
            entry = std::make_shared<Entry>();
            entry->generator = std::string(generator);
            entry->made = promise.get_future().share();
            s.entries.emplace(key, entry);
            mine = true;
        }
    }
    // Done after the lock is released, so freeing the asset does not hold up other callers.
    releaseOnMainThread(std::move(stale));
    if (mine) {
        // Others asking for this entry meanwhile wait for this thread's result.
        std::vector<FileStamp> reads;
        // A generator may call get for another asset; each run records into its own list, and the
        // outer list is put back on success and on failure.
        std::vector<FileStamp>* outer = std::exchange(readsOfThisThread, &reads);
        try {
            GeneratedAsset made = fn(params, seed);
            readsOfThisThread = outer;
            // Stored before set_value, whose signal makes the list visible to threads that then
            // find the future ready.
            entry->files = std::move(reads);
            promise.set_value(std::move(made));
        } catch (...) {
            readsOfThisThread = outer;
            {
                std::lock_guard lock(s.mutex);
                // forget or clear may have dropped this entry meanwhile, and another thread may
                // have put a new one under the same key; that one must stay.
                if (auto again = s.entries.find(key);
                    again != s.entries.end() && again->second == entry) {
                    s.entries.erase(again);
                }
            }
            // Set after the erase, so callers already waiting get the exception while later ones
            // generate again.
            promise.set_exception(std::current_exception());
        }
    }
    return handOut(entry->made.get());
}

size_t GeneratedCache::releaseUnused() {
    std::vector<std::shared_ptr<Entry>> dropped;  // destroyed outside the lock
    {
        CacheState& s = state();
        std::lock_guard lock(s.mutex);
        for (auto it = s.entries.begin(); it != s.entries.end();) {
            const Entry& e = *it->second;
            // A count of 1 is the cache's own reference. get() returns a reference here and adds
            // none, and it does not throw, since failed entries leave the map before they become
            // ready.
            if (isReady(e) && e.made.get().value.use_count() == 1) {
                dropped.push_back(it->second);
                it = s.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    return dropped.size();
}

void GeneratedCache::forget(std::string_view generator) {
    std::vector<std::shared_ptr<Entry>> dropped;
    {
        CacheState& s = state();
        std::lock_guard lock(s.mutex);
        for (auto it = s.entries.begin(); it != s.entries.end();) {
            if (it->second->generator == generator) {
                releaseOnMainThread(it->second);
                dropped.push_back(it->second);
                it = s.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void GeneratedCache::clear() {
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> dropped;
    {
        CacheState& s = state();
        std::lock_guard lock(s.mutex);
        // The swap empties the map under the lock; the entries are let go after it. A generator
        // still running holds its own entry, so its waiters still get their result.
        dropped.swap(s.entries);
    }
}

size_t GeneratedCache::size() {
    CacheState& s = state();
    std::lock_guard lock(s.mutex);
    // Entries still being generated count too.
    return s.entries.size();
}

void GeneratedCache::noteFileRead(const std::filesystem::path& path) {
    // Reads outside a generator belong to no entry and are ignored.
    if (readsOfThisThread != nullptr) {
        readsOfThisThread->push_back(stampOf(path));
    }
}

}  // namespace engine

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "tests/engine/store/scratch_disk.h"

namespace {

// A store on a file in a directory of its own, filled like a player's save, removed afterwards.
class TempStore {
public:
    TempStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer; afterwards pattern
        // holds the real directory's path.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = pattern;
        store_ = engine::SettingsStore::open(dir_ / engine::kStoreFileName);
        for (int i = 0; i < 200; ++i) {
            store_->setInt("stat" + std::to_string(i), i);
        }
        // unchangedWrite writes this same 42, so even its first iteration changes nothing; keep
        // the two in step.
        store_->setInt("coins", 42);
        store_->commit();
    }
    ~TempStore() {
        // The store is destroyed before its directory goes, and the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    engine::SettingsStore& store() { return *store_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::SettingsStore> store_;
};

void cachedRead(benchmark::State& state) {
    TempStore temp;
    const engine::SettingsStore& store = temp.store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt("coins"));
    }
}
BENCHMARK(cachedRead);

void unchangedWrite(benchmark::State& state) {
    TempStore temp;
    engine::SettingsStore& store = temp.store();
    for (auto _ : state) {
        store.setInt("coins", 42);
    }
    if (store.pendingCount() != 0) {
        state.SkipWithError("an unchanged write left something pending");
    }
}
BENCHMARK(unchangedWrite);

// What one frame that changed a value pays at its end.
void changedWriteAndCommit(benchmark::State& state) {
    TempStore temp;
    engine::SettingsStore& store = temp.store();
    int coins = 0;
    for (auto _ : state) {
        // Counting up makes each write differ from the last; the first puts 1 over the stored 42.
        store.setInt("coins", ++coins);
        if (!store.commit()) {
            state.SkipWithError("commit failed");
            break;
        }
    }
}
BENCHMARK(changedWriteAndCommit);

// Whole rolling backups of a player's save, a frame (a changed value's commit and a backup
// step) at a time: worst_frame_us set against changedWriteAndCommit is the hitch a backup adds.
void rollingBackup(benchmark::State& state) {
    TempStore temp;
    engine::SettingsStore& store = temp.store();
    double now = 0.0;
    double worstFrame = 0.0;
    double worstStep = 0.0;
    double worstCommit = 0.0;
    int frames = 0;
    int cash = 0;
    for (auto _ : state) {
        do {
            const auto start = std::chrono::steady_clock::now();
            store.setInt("TotalEarning", ++cash);
            store.commit();
            const auto step = std::chrono::steady_clock::now();
            store.backupIfDue(now);
            const auto end = std::chrono::steady_clock::now();
            worstFrame = std::max(worstFrame, std::chrono::duration<double>(end - start).count());
            worstStep = std::max(worstStep, std::chrono::duration<double>(end - step).count());
            worstCommit =
                std::max(worstCommit, std::chrono::duration<double>(step - start).count());
            ++frames;
        } while (store.backingUp());
        now += engine::SettingsStore::kBackupIntervalSeconds;
    }
    state.counters["worst_frame_us"] = worstFrame * 1e6;
    state.counters["worst_step_us"] = worstStep * 1e6;
    // The frame's own commit, for telling the backup's share of the worst frame from the log's.
    state.counters["worst_commit_us"] = worstCommit * 1e6;
    state.counters["frames_per_backup"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(rollingBackup);

// One retry of a store whose save sits on a read-only file system: it reopens and checks the
// file and fails, the most a frame pays while saving fails (once a second at most, and from the
// first minute on once every 30 s). Compare with changedWriteAndCommit.
void failingRetryOnAReadOnlySave(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path dir = pattern;
    {
        engine::store_test::ScratchDisk disk(dir / "disk", 1024 * 1024);
        if (!disk.error().empty()) {
            state.SkipWithError(disk.error().c_str());
            return;
        }
        const std::filesystem::path file = disk.dir() / engine::kStoreFileName;
        {
            auto save = engine::SettingsStore::open(file);
            for (int i = 0; i < 200; ++i) {
                save->setInt("stat" + std::to_string(i), i);
            }
        }
        disk.setReadOnly(true);
        engine::Log::setStderrEnabled(false);
        auto store = engine::SettingsStore::open(file);
        int coins = 0;
        for (auto _ : state) {
            store->setInt("coins", ++coins);
            if (store->commit()) {
                state.SkipWithError("a commit to a read-only file system succeeded");
                break;
            }
        }
        engine::Log::setStderrEnabled(true);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(failingRetryOnAReadOnlySave);

}  // namespace

BENCHMARK_MAIN();

/*
 * Times three uses of the settings store: reading a value, writing the value already there, and
 * writing a new value and committing it. Each benchmark builds its own filled store before its
 * timed loop and deletes it afterwards, so none sees another's values and the setup is not timed.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/store/settings_store.h"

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

}  // namespace

BENCHMARK_MAIN();

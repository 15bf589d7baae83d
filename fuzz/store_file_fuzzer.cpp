// Arbitrary bytes as the settings database file, optionally with a write-ahead log beside it.
// Opening must keep a bad file's bytes (moved aside, never deleted) and leave a working store.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"

namespace {

// Splits the input into the database file and its "-wal" companion.
constexpr std::string_view kWalMarker{"\0SLOPWAL", 8};

// The process id in the name keeps fuzzing processes that run side by side out of each other's
// files.
const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                             ("slopester-fuzz-store-" + std::to_string(getpid()));
    return dir;
}

void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// any non-empty bytes.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The log's own stderr output is switched off at startup, so its entries are printed here, before
// the abort ends the process.
void check(bool ok, const char* what) {
    if (!ok) {
        for (const auto& entry : engine::Log::entries()) {
            std::fprintf(stderr, "%s\n", entry.text.c_str());
        }
        std::fprintf(stderr, "store_file: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(kWalMarker);
    // Without a marker find gives npos, and substr(0, npos) takes the whole input as the database.
    const std::string_view db = input.substr(0, split);
    const std::string_view wal = split == std::string_view::npos
                                     ? std::string_view{}
                                     : input.substr(split + kWalMarker.size());

    // Clears the database, log and moved-aside files of the previous input, which would otherwise
    // change what this one opens.
    std::filesystem::remove_all(workDir());
    std::filesystem::create_directories(workDir());
    const std::filesystem::path file = workDir() / engine::kStoreFileName;
    writeFile(file, db);
    std::filesystem::path walFile = file;
    walFile += "-wal";
    // A marker at the very end of the input still writes a log, an empty one, which is a different
    // case from no log at all.
    if (split != std::string_view::npos) {
        writeFile(walFile, wal);
    }

    {
        // This block ends the first store's life before the second open, so the values checked
        // below must come from the file and not from a live object.
        auto store = engine::SettingsStore::open(file);
        check(store->file() == file, "a store that could be moved aside was not started afresh");
        if (!store->movedAsideTo().empty()) {
            check(readFile(store->movedAsideTo()) == db, "the moved-aside file lost bytes");
            if (split != std::string_view::npos) {
                std::filesystem::path movedWal = store->movedAsideTo();
                movedWal += "-wal";
                check(readFile(movedWal) == wal, "the moved-aside log lost bytes");
            }
        }
        store->setInt("fuzz.written", 7);
        store->setString("fuzz.text", "kept");
        check(store->commit(), "a fresh or recovered store cannot commit");
    }
    {
        // The file now holds what the store itself committed, so moving it aside on this second
        // open is an error whatever the input was.
        auto reopened = engine::SettingsStore::open(file);
        check(reopened->movedAsideTo().empty(), "the store's own file was moved aside");
        check(reopened->getInt("fuzz.written") == 7 && reopened->getString("fuzz.text") == "kept",
              "a committed value was lost");
    }
    engine::Log::clearCapture();
    return 0;
}

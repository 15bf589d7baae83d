// Arbitrary bytes as the settings database file, optionally with a write-ahead log beside it.
// Opening must keep a bad file's bytes (moved aside, never deleted) and leave a working store.
// An input starting "SLOPMUT" instead damages a real store the game wrote (bit flips, byte runs,
// truncation, a stale log beside it) and checks what a player sees over restarts: cash never
// reads older than cash committed later unless the store reports it replaced a damaged file.
#include <unistd.h>

#include <algorithm>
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

// The path is built on the first call and kept, so the whole process works in one directory. The
// process id in its name keeps fuzzers running side by side from sharing files. Nothing is created
// here; callers make the directory.
const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                             ("slopester-fuzz-store-" + std::to_string(getpid()));
    return dir;
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before a store opens it.
void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a byte
// mismatch in the checks that compare contents.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Log printing to stderr is switched off at startup, so the captured entries are printed here,
// just before the abort, to show what led to the failure.
void check(bool ok, const char* what) {
    if (!ok) {
        for (const auto& entry : engine::Log::entries()) {
            std::fprintf(stderr, "%s\n", entry.text.c_str());
        }
        std::fprintf(stderr, "store_file: %s\n", what);
        std::abort();
    }
}

constexpr std::string_view kMutateMarker{"SLOPMUT"};
constexpr int kFinalCash = 300;

struct RealStore {
    std::string db;
    std::string staleWal;  // the log as it stood when cash was 200
    std::string backup;    // taken when cash was 100
};

// Three sessions' worth of cash, written once through the store itself.
const RealStore& realStore() {
    // Runs on the first mutated input only. Later inputs copy these strings, so it does not matter
    // that mutateRealStore() then deletes the directory the files were made in.
    static const RealStore real = [] {
        const std::filesystem::path dir = workDir() / "real";
        std::filesystem::remove_all(dir);
        const std::filesystem::path file = dir / engine::kStoreFileName;
        RealStore r;
        {
            // The inner scope closes the store before the database file is read below, so r.db is
            // what a finished session leaves on disk.
            auto store = engine::SettingsStore::open(file);
            store->setInt("OriginalX", 1280);
            store->setInt("OriginalY", 720);
            store->setString("1", "1 0");
            store->setInt("TotalEarning", 100);
            store->commit();
            store->backupIfDue(0.0);
            // The backup advances through repeated calls. It has to finish before cash becomes
            // 200, or the copy would not be the one from 100.
            while (store->backingUp()) {
                store->backupIfDue(0.0);
            }
            store->setInt("TotalEarning", 200);
            store->commit();
            // Read while the store is still open, between the commits of 200 and 300, so that this
            // log is behind the final database.
            r.staleWal = readFile(dir / "progress.db-wal");
            store->setInt("TotalEarning", kFinalCash);
            store->commit();
        }
        r.db = readFile(file);
        r.backup = readFile(dir / "progress.db.bak-1");
        return r;
    }();
    return real;
}

// Cash committed before the last commit: reading one of these means progress went back.
bool older(int cash, int latest) {
    // Sessions commit multiples of 100, so with latest at 300, a reading of 100 or 200 is an
    // earlier commit. A reading of 0 or 257 matches no such commit and is not counted as going
    // back.
    return cash < latest && cash > 0 && cash % 100 == 0;
}

void mutateRealStore(std::string_view ops) {
    const RealStore& real = realStore();
    std::string db = real.db;
    bool staleWal = false;
    // Each operation takes four bytes: kind, offset high, offset low, argument. A shorter tail is
    // ignored. The loop also ends once the database is empty, because the offset is taken modulo
    // its size.
    for (size_t i = 0; i + 3 < ops.size() && !db.empty(); i += 4) {
        // Offset bytes 0x12 0x34 make 4660; in a 4096-byte database that wraps to 564. The result
        // is always a valid index.
        const size_t at =
            (static_cast<uint8_t>(ops[i + 1]) << 8 | static_cast<uint8_t>(ops[i + 2])) % db.size();
        const auto arg = static_cast<uint8_t>(ops[i + 3]);
        switch (static_cast<uint8_t>(ops[i]) % 4) {
            case 0:
                // Flips a single bit: an argument of 10 picks bit 2.
                db[at] = static_cast<char>(db[at] ^ (1 << (arg % 8)));
                break;
            case 1:
                // Overwrites 1 to 32 bytes with the argument's value and keeps the file size,
                // since both counts are clipped alike. An argument of 40 writes 9 bytes, or 5 when
                // only 5 remain.
                db.replace(at, std::min<size_t>(arg % 32 + 1, db.size() - at),
                           std::min<size_t>(arg % 32 + 1, db.size() - at), static_cast<char>(arg));
                break;
            case 2:
                // Cuts the file to this many bytes; an offset of 0 empties it and ends the loop.
                db.resize(at);
                break;
            default:
                staleWal = true;
                break;
        }
    }
    // Starts from an empty directory, so no log or moved-aside file from an earlier input can
    // affect this one. The backup written below is never mutated.
    std::filesystem::remove_all(workDir());
    std::filesystem::create_directories(workDir());
    const std::filesystem::path file = workDir() / engine::kStoreFileName;
    writeFile(file, db);
    writeFile(workDir() / "progress.db.bak-1", real.backup);
    if (staleWal) {
        writeFile(workDir() / "progress.db-wal", real.staleWal);
    }

    int latest = kFinalCash;
    // The first session meets the damage; the next two open whatever the session before them left
    // behind.
    for (int session = 0; session < 3; ++session) {
        auto store = engine::SettingsStore::open(file);
        const int cash = store->getInt("TotalEarning");
        const bool told = store->recovery().kind != engine::SettingsStore::Recovery::Kind::None;
        check(told || !older(cash, latest), "cash went back without a word");
        check(!told || !store->movedAsideTo().empty(), "told of damage that was not moved aside");
        // Undamaged runs go 300, 400, 500, 600. Taking the larger value keeps the mark from
        // dropping when an old backup was restored, so later sessions are still held to the newest
        // commit.
        latest = std::max(cash, latest) + 100;
        store->setInt("TotalEarning", latest);
        check(store->commit(), "a store in use cannot commit");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with(kMutateMarker)) {
        mutateRealStore(input.substr(kMutateMarker.size()));
        engine::Log::clearCapture();
        return 0;
    }
    // The first marker splits the input: "abc", marker, "xyz" gives database "abc" and log "xyz".
    // Without a marker the whole input is the database. A marker at the very end still means an
    // empty log file, which is why later code tests split rather than wal.
    const size_t split = input.find(kWalMarker);
    const std::string_view db = input.substr(0, split);
    const std::string_view wal = split == std::string_view::npos
                                     ? std::string_view{}
                                     : input.substr(split + kWalMarker.size());

    std::filesystem::remove_all(workDir());
    std::filesystem::create_directories(workDir());
    const std::filesystem::path file = workDir() / engine::kStoreFileName;
    writeFile(file, db);
    std::filesystem::path walFile = file;
    // Appends to the file name itself; the / operator would have made a child path instead.
    walFile += "-wal";
    if (split != std::string_view::npos) {
        writeFile(walFile, wal);
    }

    {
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
        // The writes come after the moved-aside bytes were compared. Closing this scope then
        // forces the next block to read the values back through a new store.
        store->setInt("fuzz.written", 7);
        store->setString("fuzz.text", "kept");
        check(store->commit(), "a fresh or recovered store cannot commit");
    }
    {
        auto reopened = engine::SettingsStore::open(file);
        check(reopened->movedAsideTo().empty(), "the store's own file was moved aside");
        check(reopened->getInt("fuzz.written") == 7 && reopened->getString("fuzz.text") == "kept",
              "a committed value was lost");
    }
    engine::Log::clearCapture();
    return 0;
}

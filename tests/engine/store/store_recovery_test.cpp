/*
 * Checks how SettingsStore::open deals with files it cannot use as they are. Helpers build damaged
 * or foreign databases through the store itself, a raw connection or patched bytes; the tests then
 * open a store there and look at where the old file went, what was logged and whether the store
 * works. Bad files are moved aside under a numbered suffix, empty ones are used in place, unusable
 * rows are skipped, and an unusable location gives a store without a file. The looped tests clear
 * the log capture for each case, because they count errors exactly.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/store/settings_store.h"
#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::errorLines;
using store_test::RawDatabase;
using store_test::readBytes;
using store_test::withSuffix;
using store_test::writeBytes;

class StoreRecovery : public store_test::StoreTest {};

// A fresh store must take a write and hand it to the next store opened on the file.
void expectFreshStoreWorks(const std::filesystem::path& file) {
    {
        // The scope closes this store before the next one opens, so the 7 has to come from the
        // file.
        auto s = SettingsStore::open(file);
        // Several of the bad files hold coins = 3, so this also shows that no old row came over.
        EXPECT_FALSE(s->hasKey("coins"));
        s->setInt("coins", 7);
        EXPECT_TRUE(s->commit());
    }
    EXPECT_EQ(SettingsStore::open(file)->getInt("coins"), 7);
}

// Shaped like ours, so that only the application id tells it apart.
void writeForeignDatabase(const std::filesystem::path& file) {
    RawDatabase db(file);
    db.exec(
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO settings VALUES('coins', 3)");
}

// A WAL-mode database of another program whose last transaction is still only in its -wal file.
void writeForeignDatabaseWithLog(const std::filesystem::path& file) {
    RawDatabase db(file);
    // Closing the last connection normally copies the WAL into the database and deletes it. With
    // this switch on, the log is still there after db goes out of scope.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec(
        "PRAGMA journal_mode=WAL; PRAGMA application_id=42;"
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO settings VALUES('coins', 3)");
}

// One of our own files, large enough to span many pages, cut in half.
void writeTruncatedStore(const std::filesystem::path& file) {
    {
        auto s = SettingsStore::open(file);
        // 300 values of 200 bytes make at least 60,000 bytes, so half the file cannot hold them
        // all.
        for (int i = 0; i < 300; ++i) {
            s->setString("key" + std::to_string(i), std::string(200, 'v'));
        }
        ASSERT_TRUE(s->commit());
    }
    // The closed store must have left no log, since a remaining one could supply the pages that
    // the cut removes.
    ASSERT_FALSE(std::filesystem::exists(withSuffix(file, "-wal")));
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

// One of our own files whose table has gone.
void writeStoreWithoutTable(const std::filesystem::path& file) {
    // reset() closes the store at once, so the raw connection has the file to itself.
    SettingsStore::open(file).reset();
    RawDatabase(file).exec("DROP TABLE settings; CREATE TABLE other(x)");
}

// One of our own files whose header names a schema format that SQLite cannot read.
void writeStoreOfUnknownFormat(const std::filesystem::path& file) {
    SettingsStore::open(file).reset();
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 48u);
    // Bytes 44 to 47 of a SQLite header hold the schema format, high byte first; 9 is above the
    // highest that SQLite knows, 4. The explicit length 4 is needed because the literal starts
    // with zero bytes, which would otherwise end the string at once.
    bytes.replace(44, 4, std::string("\0\0\0\x09", 4));
    writeBytes(file, bytes);
}

// One of our own files whose header names a write format newer than SQLite's: readable only.
void writeStoreOfANewerWriteFormat(const std::filesystem::path& file) {
    {
        auto s = SettingsStore::open(file);
        s->setInt("coins", 3);
        ASSERT_TRUE(s->commit());
    }
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 20u);
    // Byte 18 is the write version and byte 19 the read version. Raising just the first above 2
    // makes SQLite open the file read-only: its rows can be read, but no commit could reach it.
    bytes[18] = '\x05';
    writeBytes(file, bytes);
}

// Files whose headers claim so much that reading or checking them runs out of memory.
void writeFuzzSeed(const std::filesystem::path& file, const char* seed) {
    // A seed that cannot be read yields an empty file, which the test's check for a non-empty
    // original catches.
    writeBytes(file, readBytes(std::filesystem::path(SLOPESTER_ASSET_DIR).parent_path() /
                               "fuzz/corpus/store_file" / seed));
}

// An empty database whose header has lost its free page: nothing in it, but damaged.
void writeEmptyDatabaseWithALostPage(const std::filesystem::path& file) {
    // Dropping t leaves its page on the free list. Once the header forgets that list, the page
    // belongs to nothing, which an integrity check reports.
    RawDatabase(file).exec("CREATE TABLE t(x); DROP TABLE t");
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 40u);
    bytes.replace(32, 8, std::string(8, '\0'));  // first free page and free page count
    writeBytes(file, bytes);
}

TEST_F(StoreRecovery, BadFilesAreMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::filesystem::path& f) { writeBytes(f, std::string(3000, '\x5a')); }},
        {"garbage shorter than a header",
         [](const std::filesystem::path& f) { writeBytes(f, "SQLite format 3"); }},
        {"foreign database", writeForeignDatabase},
        {"foreign database with its log", writeForeignDatabaseWithLog},
        {"truncated store", writeTruncatedStore},
        {"store without its table", writeStoreWithoutTable},
        {"store of an unknown format", writeStoreOfUnknownFormat},
        {"empty database with a lost page", writeEmptyDatabaseWithALostPage},
        {"store of a newer write format", writeStoreOfANewerWriteFormat},
        {"store whose check runs out of memory",
         [](const std::filesystem::path& f) { writeFuzzSeed(f, "check_out_of_memory.db"); }},
        {"store whose first read runs out of memory",
         [](const std::filesystem::path& f) { writeFuzzSeed(f, "read_out_of_memory.db"); }},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearCapture();
        const std::filesystem::path file = dir() / std::to_string(++caseNumber) / "progress.db";
        // The makers write straight to the path and create no directories themselves.
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        const std::string original = readBytes(file);
        // A missing log reads as an empty string here and again after the move, so one comparison
        // serves files with and without a log.
        const std::string originalLog = readBytes(withSuffix(file, "-wal"));
        // open() uses an empty file in place, so a maker that produced nothing would leave this
        // case testing the wrong path.
        ASSERT_FALSE(original.empty());

        auto s = SettingsStore::open(file);
        // The directory is new for this case, so number 1 is free.
        const std::filesystem::path aside = withSuffix(file, ".corrupt-1");
        EXPECT_EQ(s->movedAsideTo(), aside);
        EXPECT_EQ(s->file(), file);
        EXPECT_TRUE(store_test::sameBytes(readBytes(aside), original));
        EXPECT_TRUE(store_test::sameBytes(readBytes(withSuffix(aside, "-wal")), originalLog));
        const std::vector<std::string> errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        // rfind from position 0 can match at the very start alone, which makes this a prefix test.
        EXPECT_EQ(errors[0].rfind("[engine] ", 0), 0u) << errors[0];
        // The trailing space matters: the moved file's name begins with the same path, so without
        // it "progress.db.corrupt-1" would satisfy the search as well.
        EXPECT_NE(errors[0].find(file.string() + " "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
        s.reset();
        expectFreshStoreWorks(file);
    }
}

TEST_F(StoreRecovery, MovingAsideNeverReplacesAnExistingFile) {
    writeBytes(withSuffix(storePath(), ".corrupt-1"), "first");
    // Number 2 is taken by a log name alone and still has to be passed over, or a log moved along
    // with the database could replace this one. The first number free under both names is 3.
    writeBytes(withSuffix(storePath(), ".corrupt-2-wal"), "second's log");
    writeBytes(storePath(), "not a database at all");

    EXPECT_EQ(SettingsStore::open(storePath())->movedAsideTo(),
              withSuffix(storePath(), ".corrupt-3"));
    EXPECT_EQ(readBytes(withSuffix(storePath(), ".corrupt-1")), "first");
    EXPECT_EQ(readBytes(withSuffix(storePath(), ".corrupt-2-wal")), "second's log");
    EXPECT_EQ(readBytes(withSuffix(storePath(), ".corrupt-3")), "not a database at all");
}

TEST_F(StoreRecovery, EmptyFilesBecomeAStoreWhereTheyAre) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"nothing there", [](const std::filesystem::path&) {}},
        {"zero bytes", [](const std::filesystem::path& f) { writeBytes(f, ""); }},
        {"database without tables",
         [](const std::filesystem::path& f) {
             // Unlike the damaged file above, this one still records its free page, so it is a
             // sound database that merely has no tables and must stay where it is.
             RawDatabase(f).exec("CREATE TABLE t(x); DROP TABLE t");
         }},
        {"missing directories", [](const std::filesystem::path&) {}},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearCapture();
        const std::filesystem::path file =
            dir() / std::to_string(++caseNumber) / "deeper" / "progress.db";
        // Here open() itself has to create two levels, the numbered directory and "deeper". That
        // is all that sets this case apart from "nothing there".
        if (std::string(c.name) != "missing directories") {
            std::filesystem::create_directories(file.parent_path());
        }
        c.make(file);
        {
            auto s = SettingsStore::open(file);
            EXPECT_TRUE(s->movedAsideTo().empty());
            EXPECT_EQ(s->file(), file);
        }
        EXPECT_TRUE(errorLines().empty());
        expectFreshStoreWorks(file);
        // Checked last, so it covers three opens: the one above and two in the helper.
        EXPECT_FALSE(std::filesystem::exists(withSuffix(file, ".corrupt-1")));
    }
}

TEST_F(StoreRecovery, RowsOfTypesTheStoreCannotHoldAreSkippedWithAWarning) {
    {
        auto s = SettingsStore::open(storePath());
        s->setInt("coins", 5);
        s->setString("vehicle", "jeep");
        ASSERT_TRUE(s->commit());
    }
    // SQLite holds more than the store's int, float and text. 4294967296 is 2^32, -2147483649 is
    // one below the smallest 32-bit int, and 1e300 is past the largest float, about 3.4e38. The
    // last row has a blob for its key and must not turn up under the text key "key".
    const char* badRows[] = {
        "('blob', x'00ff')",      "('tooLarge', 4294967296)", "('tooSmall', -2147483649)",
        "('beyondFloat', 1e300)", "(x'6b6579', 1)",
    };
    {
        RawDatabase db(storePath());
        for (const char* row : badRows) {
            db.exec(std::string("INSERT INTO settings(key, value) VALUES ") + row);
        }
    }
    // Leaves just the messages of the open below: five bad rows, five warnings and no error.
    Log::clearCapture();

    auto s = SettingsStore::open(storePath());
    EXPECT_TRUE(s->movedAsideTo().empty());
    EXPECT_EQ(s->getInt("coins"), 5);
    EXPECT_EQ(s->getString("vehicle"), "jeep");
    for (const char* key : {"blob", "tooLarge", "tooSmall", "beyondFloat", "key"}) {
        EXPECT_FALSE(s->hasKey(key)) << key;
    }
    EXPECT_EQ(store_test::warningCount(), std::size(badRows));
    EXPECT_TRUE(errorLines().empty());

    // The game can still take such a key over with a value of its own.
    s->setInt("tooLarge", 1);
    // After this the next open must find 1 under the key instead of the number it had to skip.
    ASSERT_TRUE(s->commit());
    s.reset();
    EXPECT_EQ(SettingsStore::open(storePath())->getInt("tooLarge"), 1);
}

TEST_F(StoreRecovery, UnusableLocationsLeaveAStoreInMemoryAndTouchNothing) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
    };
    const Case cases[] = {
        {"parent is a file",
         [](const std::filesystem::path& d) {
             // A regular file stands where a directory is needed, so no database can be created
             // under it.
             writeBytes(d / "file", "x");
             return d / "file" / "progress.db";
         }},
        {"path is a directory",
         [](const std::filesystem::path& d) {
             std::filesystem::create_directories(d / "progress.db" / "inside");
             return d / "progress.db";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearCapture();
        const std::filesystem::path file = c.make(dir());

        auto s = SettingsStore::open(file);
        // An empty file() marks a store with nothing on disk behind it. Setters, getters and
        // commit() still have to work, so callers need no special path for it.
        EXPECT_TRUE(s->file().empty());
        EXPECT_TRUE(s->movedAsideTo().empty());
        ASSERT_EQ(errorLines().size(), 1u);
        EXPECT_NE(errorLines()[0].find(file.string()), std::string::npos);
        s->setInt("coins", 3);
        EXPECT_TRUE(s->commit());
        EXPECT_EQ(s->getInt("coins"), 3);
        // A directory can be renamed just like a file, so in the second case this shows that
        // open() left it alone.
        EXPECT_FALSE(std::filesystem::exists(withSuffix(file, ".corrupt-1")));
    }
}

}  // namespace
}  // namespace engine

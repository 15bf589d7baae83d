/*
 * Support for the store tests: a fixture with a temporary directory and a captured log, helpers
 * for raw file bytes, and a plain SQLite connection to use on the same file as the store. Value
 * holds an int, a float or a text, so a test can write, find and check a key without fixing its
 * type beforehand. Setup trouble in TempDir and RawDatabase is reported as a gtest failure that
 * does not stop the test.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"

namespace engine::store_test {

// A directory of its own for each test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "store-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer,
        // and pattern is the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~TempDir() {
        // With an error_code, remove_all reports file errors there instead of throwing, and an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Gives every test a fresh directory and a clean log capture without console noise.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole program, so entries of an earlier test would otherwise
        // show up in errorLines() and warningCount().
        Log::setStderrEnabled(false);
        Log::clearCapture();
    }
    void TearDown() override { Log::setStderrEnabled(true); }

    std::filesystem::path storePath() const { return dir_.path() / "progress.db"; }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    // gtest builds a new fixture object for each test, so the directory appears before SetUp and
    // goes after TearDown, when stores local to the test body are already closed.
    TempDir dir_;
};

using Value = std::variant<int, float, std::string>;

inline void store(SettingsStore& s, const std::string& key, const Value& value) {
    if (const int* i = std::get_if<int>(&value)) {
        s.setInt(key, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        s.setFloat(key, *f);
    } else {
        s.setString(key, std::get<std::string>(value));
    }
}

// Reads the key through every getter: the one of its type must return the value, the others the
// default, which tells a lost type apart from a lost value.
inline void expectHolds(const SettingsStore& s, const std::string& key, const Value& value) {
    SCOPED_TRACE("key '" + key + "'");
    EXPECT_TRUE(s.hasKey(key));
    // No int equals -7.5, so an int leaking through the float getter is noticed. A tested value
    // should differ from the default of its type, or the check says less.
    const int intDefault = -7;
    const float floatDefault = -7.5f;
    const std::string textDefault = "default";
    if (const int* i = std::get_if<int>(&value)) {
        EXPECT_EQ(s.getInt(key, intDefault), *i);
    } else {
        EXPECT_EQ(s.getInt(key, intDefault), intDefault);
    }
    if (const float* f = std::get_if<float>(&value)) {
        const float read = s.getFloat(key, floatDefault);
        // Compared by bytes because == takes -0.0 for 0.0 and finds a NaN unequal to itself.
        EXPECT_EQ(std::memcmp(&read, f, sizeof read), 0) << read << " != " << *f;
    } else {
        EXPECT_EQ(s.getFloat(key, floatDefault), floatDefault);
    }
    if (const std::string* t = std::get_if<std::string>(&value)) {
        EXPECT_EQ(s.getString(key, textDefault), *t);
    } else {
        EXPECT_EQ(s.getString(key, textDefault), textDefault);
    }
}

// The value a store holds under `key`, found by which getter ignores its default.
inline std::optional<Value> valueOf(const SettingsStore& s, const std::string& key) {
    // A getter that finds its type ignores the default, so two different defaults give the same
    // answer: 10 and 10 for int 10, but 1 and 2 for a text or a missing key. Floats are left to
    // hasKey() at the end, as a NaN would fail such a comparison.
    if (s.getInt(key, 1) == s.getInt(key, 2)) {
        return s.getInt(key);
    }
    if (s.getString(key, "a") == s.getString(key, "b")) {
        return s.getString(key);
    }
    if (s.hasKey(key)) {
        return s.getFloat(key);
    }
    return std::nullopt;
}

inline std::string readBytes(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string and no failure, just like a file of zero
    // bytes.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares file contents without printing them, as they run to kilobytes.
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    // Stops at the first difference or at the end of the shorter string: "ab" against "abc" gives
    // offset 2.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference at offset " << at;
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    // The parent directory must exist, as ofstream does not create it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::filesystem::path withSuffix(std::filesystem::path file, const char* suffix) {
    // += extends the name where / would add a component: "progress.db" becomes "progress.db-wal",
    // the name SQLite gives the log.
    file += suffix;
    return file;
}

inline std::vector<std::string> errorLines() {
    std::vector<std::string> lines;
    for (const LogEntry& e : Log::entries()) {
        if (e.level == LogLevel::Error) {
            lines.push_back(e.text);
        }
    }
    return lines;
}

inline size_t warningCount() {
    size_t n = 0;
    for (const LogEntry& e : Log::entries()) {
        n += e.level == LogLevel::Warning ? 1 : 0;
    }
    return n;
}

// A direct connection for building files the store has to cope with and for competing with it.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file) {
        // sqlite3_open normally hands out a handle even when it fails, so the message can be read
        // from it and the destructor has to close it in either case.
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
        }
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (message != nullptr ? message : "?");
        }
        // SQLite allocated the message, so SQLite has to free it; null, as after success, is
        // allowed.
        sqlite3_free(message);
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace engine::store_test

/*
 * Checks that settings read back exactly, from the store that wrote them and from another store
 * opened on the same file. Writes are visible at once in their own store and stay pending until
 * commit() or until the store closes, so most tests write, commit and then open the path again.
 * The Settings facade is pointed at different stores with use(), and a marker key shows which one
 * answers. The default data directory is tested by changing environment variables for one case at
 * a time.
 */
#include "engine/store/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::expectHolds;
using store_test::store;
using store_test::Value;
using store_test::withSuffix;

// Empty subclasses of one fixture, which give each group of tests its own suite name.
class StoreValues : public store_test::StoreTest {};
class StorePersistence : public store_test::StoreTest {};
class SettingsFacade : public store_test::StoreTest {};

struct Stored {
    const char* key;
    Value value;
};

// Entries are typed by their initialiser, and the type has to survive as well as the value. The
// string with a NUL passes its length of 3, because the constructor without one would stop after
// the "a". All entries go into one store, so keys that are nearly alike must not overwrite each
// other.
const Stored kAwkwardValues[] = {
    {"coins", 120},
    {"Coins", -3},  // keys differ by case only
    {"intMin", INT_MIN},
    {"intMax", INT_MAX},
    {"volume", 0.8f},
    {"wholeFloat", 3.0f},  // must stay a float, not become the integer 3
    {"negativeZero", -0.0f},
    {"floatMax", FLT_MAX},
    {"denormal", std::numeric_limits<float>::denorm_min()},
    {"infinity", std::numeric_limits<float>::infinity()},
    {"minusInfinity", -std::numeric_limits<float>::infinity()},
    {"name", std::string("Größe 🚗")},
    {"empty", std::string()},
    {"withNul", std::string("a\0b", 3)},
    {"injection", std::string("'); DROP TABLE settings; --")},
    {"long", std::string(100000, 'x')},
    {"", std::string("empty key")},
    {"key with 'quotes' and ?1", 1},
};

// The second write changes the type as well as the value, so no trace of the integer may remain.
TEST_F(StoreValues, RetypingAKeyReplacesItsValue) {
    auto s = SettingsStore::open(storePath());
    s->setInt("quality", 2);
    s->setString("quality", "high");
    ASSERT_TRUE(s->commit());
    // The temporary store lives until the end of this statement and reads what was committed, not
    // the memory of the first store.
    expectHolds(*SettingsStore::open(storePath()), "quality", std::string("high"));
}

TEST_F(StoreValues, WritesReadBackAtOnceAndFromASecondStoreAfterCommit) {
    auto writer = SettingsStore::open(storePath());
    ASSERT_EQ(writer->file(), storePath());
    for (const Stored& entry : kAwkwardValues) {
        store(*writer, entry.key, entry.value);
    }
    // Reading starts only after all writes are done, so an entry that overwrote another, such as
    // "Coins" over "coins", is noticed.
    for (const Stored& entry : kAwkwardValues) {
        expectHolds(*writer, entry.key, entry.value);
    }
    // A third spelling that was not stored must be absent, or keys are being matched without
    // regard to case.
    EXPECT_FALSE(writer->hasKey("COINS"));
    EXPECT_EQ(writer->getInt("COINS", 5), 5);
    EXPECT_EQ(writer->getFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(writer->getString("missing", "fallback"), "fallback");
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(writer->pendingCount(), 0u);

    // The writer is still open here, so these values come from its commit and not from closing it.
    auto reader = SettingsStore::open(storePath());
    for (const Stored& entry : kAwkwardValues) {
        expectHolds(*reader, entry.key, entry.value);
    }
    EXPECT_TRUE(store_test::errorLines().empty());
}

TEST_F(StorePersistence, CommittedValuesSurviveSigkill) {
    // The store is opened inside the child, after the fork, so no open database is shared between
    // the two processes.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto s = SettingsStore::open(storePath());
        s->setInt("coins", 250);
        s->setString("vehicle", "jeep");
        if (!s->commit()) {
            // A failed assertion here would not reach the parent, so the child reports by exit
            // status: 1 if the commit failed, 2 if it outlived the kill. _exit also skips the exit
            // handlers inherited from the test program.
            _exit(1);
        }
        s->setInt("uncommitted", 1);
        // SIGKILL cannot be caught, so the store's destructor does not run and the pending write
        // is not committed on the way out.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // The log still being there shows the process never got to close the database.
    EXPECT_TRUE(std::filesystem::exists(withSuffix(storePath(), "-wal")));

    auto s = SettingsStore::open(storePath());
    EXPECT_EQ(s->getInt("coins"), 250);
    EXPECT_EQ(s->getString("vehicle"), "jeep");
    // Written after the commit, so it has to be lost.
    EXPECT_FALSE(s->hasKey("uncommitted"));
    EXPECT_TRUE(s->movedAsideTo().empty());
}

TEST_F(StorePersistence, ClosingCommitsWhatIsPending) {
    // The temporary is destroyed at the end of the statement without a call to commit(), so the
    // next line finds the value only if closing wrote it.
    SettingsStore::open(storePath())->setInt("coins", 9);
    EXPECT_EQ(SettingsStore::open(storePath())->getInt("coins"), 9);
}

TEST_F(SettingsFacade, ReachesTheStoreInUse) {
    // A marker in the default store: later reads of "probe" tell whether calls go there or to
    // another store.
    Settings::setInt("probe", 1);
    EXPECT_EQ(Settings::getInt("probe"), 1);
    {
        auto s = SettingsStore::inMemory();
        // The facade gets a plain pointer and s keeps ownership.
        Settings::use(s.get());
        EXPECT_FALSE(Settings::hasKey("probe"));
        Settings::setString("lang", "de");
        Settings::setFloat("volume", 0.25f);
        EXPECT_EQ(s->getString("lang"), "de");
        EXPECT_EQ(s->getFloat("volume"), 0.25f);
        EXPECT_EQ(&Settings::store(), s.get());
    }
    // The destroyed store let go of itself, so this reaches the private one again.
    EXPECT_EQ(Settings::getInt("probe"), 1);
    auto other = SettingsStore::inMemory();
    Settings::use(other.get());
    // Unlike the block above, this returns to the default store while the other one is still
    // alive.
    Settings::use(nullptr);
    EXPECT_EQ(Settings::getInt("probe"), 1);
}

TEST_F(StoreValues, NanIsRefusedAndLeavesTheOldValue) {
    auto s = SettingsStore::inMemory();
    s->setFloat("volume", 0.5f);
    // Committed first, so that a pending count of zero further down shows the NaN was not queued.
    ASSERT_TRUE(s->commit());
    s->setFloat("volume", std::nanf(""));
    EXPECT_EQ(s->getFloat("volume"), 0.5f);
    EXPECT_EQ(s->pendingCount(), 0u);
    EXPECT_EQ(store_test::warningCount(), 1u);
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, since the pointer from getenv may
        // not stay valid after setenv.
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means the variable was unset, which differs from set but empty: an
        // empty old value is put back as an empty string.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object, as a string literal
    // does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDir, FollowsTheXdgRulesAndFallsBack) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only if it is an absolute path; relative, empty and unset all fall back
    // to HOME. An empty HOME is treated like a missing one and gives a directory relative to the
    // current one.
    const Case cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/slopester"},
        {"relative/xdg", "/home/p", "/home/p/.local/share/slopester"},
        {"", "/home/p", "/home/p/.local/share/slopester"},
        {nullptr, "/home/p", "/home/p/.local/share/slopester"},
        {nullptr, nullptr, "./slopester-data"},
        {nullptr, "", "./slopester-data"},
    };
    for (const Case& c : cases) {
        // A null pointer cannot be turned into a std::string, so unset variables are named in
        // words.
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdgDataHome ? c.xdgDataHome : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Both variables are put back at the end of each pass, so no case sees the values of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(defaultDataDir(), std::filesystem::path(c.expected));
    }
}

}  // namespace
}  // namespace engine

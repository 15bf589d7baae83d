/*
 * Takes the directory lock in several situations and reads the outcome from its state: Held, InUse
 * or Unavailable. A second acquire serves as the probe, since it reports InUse while some holder
 * lives and Held once none does. The cases follow a holder through move and assignment, through a
 * child process that outlives it, and onto a file system remounted read-only.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/data_dir_lock.h"
#include "tests/engine/store/scratch_disk.h"
#include "tests/engine/store/store_test_support.h"

extern char** environ;

namespace engine {
namespace {

using State = DataDirLock::State;
using store_test::ScratchDisk;
using store_test::TempDir;

TEST(DataDirLock, OneHolderAtATimeUntilItLetsGo) {
    TempDir dir;
    std::optional<DataDirLock> first = DataDirLock::acquire(dir.path());
    ASSERT_EQ(first->state(), State::Held) << first->problem();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / kLockFileName));
    EXPECT_EQ(DataDirLock::acquire(dir.path()).state(), State::InUse);

    // Moving the holder keeps the lock; the emptied object lets go of nothing.
    DataDirLock moved = std::move(*first);
    first.reset();
    EXPECT_EQ(moved.state(), State::Held);
    EXPECT_EQ(DataDirLock::acquire(dir.path()).state(), State::InUse);

    // Another descriptor of the same file opened and closed in this process does not release it.
    { std::ifstream(dir.path() / kLockFileName).get(); }
    EXPECT_EQ(DataDirLock::acquire(dir.path()).state(), State::InUse);

    // The right side runs while the old holder still lives, so it yields InUse; the assignment
    // then drops the old lock and leaves nobody holding.
    moved = DataDirLock::acquire(dir.path());
    EXPECT_EQ(moved.state(), State::InUse) << "assigning over a holder releases it first";
    EXPECT_EQ(DataDirLock::acquire(dir.path()).state(), State::Held);
}

TEST(DataDirLock, ALaunchedChildDoesNotKeepTheDirectory) {
    TempDir dir;
    pid_t child = -1;
    {
        const DataDirLock lock = DataDirLock::acquire(dir.path());
        ASSERT_EQ(lock.state(), State::Held);
        char sleep[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    // The child still sleeps here, so a lock descriptor it had inherited would turn this into
    // InUse.
    EXPECT_EQ(DataDirLock::acquire(dir.path()).state(), State::Held);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(DataDirLock, ReadOnlyPlacesLockWhenTheFileExistsAndSayWhyNotOtherwise) {
    TempDir dir;
    ScratchDisk disk(dir.path() / "disk", 64 * 1024);
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    const auto withFile = disk.dir() / "with-file";
    const auto without = disk.dir() / "without";
    std::filesystem::create_directories(withFile);
    std::filesystem::create_directories(without);
    // The temporary lets go at the end of the statement but leaves its lock file behind, which the
    // read-only acquire below needs.
    DataDirLock::acquire(withFile);
    ASSERT_TRUE(disk.setReadOnly(true));

    const DataDirLock held = DataDirLock::acquire(withFile);
    EXPECT_EQ(held.state(), State::Held) << held.problem();
    EXPECT_EQ(DataDirLock::acquire(withFile).state(), State::InUse);

    const DataDirLock none = DataDirLock::acquire(without);
    EXPECT_EQ(none.state(), State::Unavailable);
    // The problem text must carry both the lock file's path and the system's reason.
    EXPECT_NE(none.problem().find((without / kLockFileName).string()), std::string::npos)
        << none.problem();
    EXPECT_NE(none.problem().find("Read-only file system"), std::string::npos) << none.problem();
    EXPECT_FALSE(std::filesystem::exists(without / kLockFileName));
}

}  // namespace
}  // namespace engine

// Two games on one data directory, and a killed game's directory taken over by the next.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "engine/store/settings_store.h"
#include "run_game.h"

namespace {

using namespace testing_support;

// Ends a game that a failed check left running.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

class DataDirLockScenario : public ScriptedRun {
protected:
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        ScriptedRun::TearDown();
    }

    // Waits until the game started as `pid` shows its first scene, which it loads only once it
    // holds its data directory. Probing the lock itself would race the game for it.
    static bool running(pid_t pid, const std::filesystem::path& output) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                return false;
            }
            if (readFile(output).find("scene loaded") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(DataDirLockScenario, ASecondGameExitsNamingTheDirectoryAndAKilledGameFreesIt) {
    struct Case {
        const char* name;
        bool viaDefault;  // the default data directory under XDG_DATA_HOME, not --data-dir
    };
    for (const Case c : {Case{"--data-dir", false}, Case{"default data directory", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::path dataDir = dir / "data";
        std::vector<std::string> args = {"--headless", "--render", "null"};
        if (c.viaDefault) {
            setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
            dataDir = dir / "xdg" / "slopester";
        } else {
            args.insert(args.end(), {"--data-dir", dataDir.string()});
        }
        std::vector<std::string> first = args;
        first.insert(first.end(), {"--frames", "1000000"});
        const auto firstOutput = dir / (std::string(c.name) + ".txt");
        const pid_t pid = startGame(first, firstOutput);
        KillOnExit guard{pid};
        ASSERT_TRUE(running(pid, firstOutput)) << readFile(firstOutput);

        std::vector<std::string> second = args;
        second.insert(second.end(), {"--frames", "3"});
        const GameRun refused = runGame(second, dir);
        EXPECT_EQ(refused.exitCode, 2) << refused.output;
        EXPECT_NE(refused.output.find("the data directory " + dataDir.string() +
                                      " is in use by another running game"),
                  std::string::npos)
            << refused.output;
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first game runs on";

        kill(pid, SIGKILL);
        waitForExit(pid);
        guard.pid = -1;
        writeFile(dir / "script.txt", "set int TotalEarning 480\nframes 2\nquit\n");
        std::vector<std::string> next = args;
        next.insert(next.end(), {"--script", (dir / "script.txt").string()});
        const GameRun after = runGame(next, dir);
        EXPECT_EQ(after.exitCode, 0) << after.output;
        EXPECT_EQ(
            engine::SettingsStore::open(dataDir / engine::kStoreFileName)->getInt("TotalEarning"),
            480);
        unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace

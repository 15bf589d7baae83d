#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the real game executable for scenario tests.
namespace testing_support {

struct GameRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Starts the game; returns its pid. Output goes to `outputFile`.
inline pid_t startGame(const std::vector<std::string>& args,
                       const std::filesystem::path& outputFile) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::fopen(outputFile.c_str(), "w");
        if (out != nullptr) {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        std::vector<char*> argv;
        std::string exe = SLOPESTER_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

inline int waitForExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline GameRun runGame(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    const auto outputFile = dir / "output.txt";
    GameRun r;
    r.exitCode = waitForExit(startGame(args, outputFile));
    r.output = readFile(outputFile);
    return r;
}

// A fresh folder per test under the system's temporary directory.
inline std::filesystem::path freshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("slopester-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A test that plays scripts on the real executable, headless with the null renderer, in a fresh
// folder of its own (save data, script, output) removed afterwards.
class ScriptedRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    GameRun play(const std::string& script, std::vector<std::string> extra = {}) {
        writeFile(dir / "script.txt", script);
        std::vector<std::string> args = {"--headless",
                                         "--render",
                                         "null",
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--script",
                                         (dir / "script.txt").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame(args, dir);
    }

    std::filesystem::path dir;
};

}  // namespace testing_support

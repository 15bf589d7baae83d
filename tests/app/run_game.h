#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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
inline pid_t startGame(const std::vector<std::string>& args, const std::filesystem::path& outputFile) {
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

}  // namespace testing_support

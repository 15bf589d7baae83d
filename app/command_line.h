#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the player or a test asked for on the command line.
struct CommandLine {
    bool headless = false;
    bool fullscreen = false;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int64_t> frames;
    std::optional<double> fixedDt;
    std::string dataDir;
    std::string script;
    std::string screenshotDir;
    std::string logFile;
    std::string scene;
    std::string adsFile;
    std::string render = "gl";
    bool help = false;
    bool version = false;
};

struct CommandLineResult {
    CommandLine options;
    // Empty when the arguments are valid; otherwise what is wrong with them.
    std::string error;
};

CommandLineResult parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
inline constexpr const char* kVersion = "0.1.0";

}  // namespace app

/*
 * Tests values from the command line and words each problem as a sentence naming the option and
 * the value; an empty string means no problem.
 */
#include "app/start_checks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace app {
namespace {

std::string quoted(const std::string& value) {
    return "\"" + value + "\"";
}

}  // namespace

std::string scriptPathProblem(const std::string& file) {
    std::error_code ec;
    // A missing path gives false without throwing, so it is not reported here.
    if (std::filesystem::is_directory(file, ec)) {
        return "--script " + quoted(file) + " is a directory, not a script file";
    }
    return {};
}

std::string sceneProblem(const std::string& scene, const std::vector<std::string>& buildList) {
    if (scene.empty() || std::find(buildList.begin(), buildList.end(), scene) != buildList.end()) {
        return {};
    }
    std::string names;
    for (const std::string& name : buildList) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return "--scene " + quoted(scene) + " is not in the build's scene list (" + names + ")";
}

std::string prepareScreenshotDir(const std::string& dir) {
    if (dir.empty()) {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing plain file need not make create_directories report an error, so what stands
    // there is tested too, and the error set by hand gives the message its reason.
    if (!ec && !std::filesystem::is_directory(dir, ec)) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) {
        return "--screenshot-dir " + quoted(dir) + " cannot be created: " + ec.message();
    }
    return {};
}

}  // namespace app

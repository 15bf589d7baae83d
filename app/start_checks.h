#pragma once

#include <string>
#include <vector>

namespace app {

// Checks of the command line's paths and names made at start, before any window opens; each
// returns what is wrong, naming the value, or nothing when all is well.

// A script must be a file: a directory reads as nothing on some systems and fails on others.
std::string scriptPathProblem(const std::string& file);
// The first scene must be one the build lists.
std::string sceneProblem(const std::string& scene, const std::vector<std::string>& buildList);
// Creates the screenshot directory when it is missing, so a bad one is found at start rather
// than at the first screenshot.
std::string prepareScreenshotDir(const std::string& dir);

}  // namespace app

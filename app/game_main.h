#pragma once

#include <string>
#include <vector>

namespace app {

// Registers every component type, asset kind and generator the game's scenes use.
void registerTypes();

// Runs the game as the command line asks and returns the process exit status.
int runGame(const std::vector<std::string>& args, const std::string& executablePath);

}  // namespace app

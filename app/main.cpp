/*
 * Hands the arguments after the program name to runGame.
 */
#include <string>
#include <vector>

#include "app/game_main.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::runGame(args, argc > 0 ? argv[0] : "slopester");
}

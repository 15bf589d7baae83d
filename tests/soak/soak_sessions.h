#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

namespace soak {

// The keys whose committed values may only grow while a player plays: counters, unlocks and
// ownership flags, and the soak's own run counter.
const std::vector<std::string>& growingKeys();

// Cash plus what the owned vehicles cost: buying moves value from one to the other, every
// other change of the session scripts adds to it, so it never falls.
long long wealth(const std::map<std::string, long long>& ints);

// One scripted session of the real game: menu, garage, rewarded videos, purchases and levels.
struct Session {
    std::string kind;
    std::string script;
    int checkLines = 0;  // the first lines, which expect the values read back from the file
};

// A session of a kind drawn from `rng`. It starts by checking that the game reads back the values
// the store file held (`expected`) and by raising the run counter to `run`.
Session makeSession(std::mt19937& rng, int run, const std::map<std::string, long long>& expected);

// Every kind, once each, with fixed choices: the calibration runs.
std::vector<Session> everyKind(int firstRun);

}  // namespace soak

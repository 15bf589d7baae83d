#pragma once

#include "game/driving/medal_times.h"

namespace game {

// What a finished run of a level left in the progress store.
struct RunResult {
    int level = 0;
    int timeMs = 0;
    // The level's best time after this run (this run's when it is the first or a faster one).
    int bestMs = 0;
    bool newBest = false;
    // The medal this run earned, and the best one the level holds after it.
    int medal = NoMedal;
    int bestMedal = NoMedal;
};

// Stores a finished run of `level` that took `seconds`: "BestTimeN" when it is the first or a
// faster time, "MedalN" when `times` gives it a better medal than stored (no times: no medal).
RunResult storeRunResult(int level, double seconds, const MedalTimes* times);

}  // namespace game

/*
 * Turns a finished run into whole milliseconds and a medal, and updates the level's stored records
 * where it beats them.
 */
#include "game/driving/run_result.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/store/settings_store.h"
#include "game/progress/run_keys.h"

namespace game {

RunResult storeRunResult(int level, double seconds, const MedalTimes* times) {
    RunResult out;
    out.level = level;
    const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    // Capped before the cast, as a double beyond int's range has no defined conversion. 61.2346 s
    // becomes 61235 ms.
    out.timeMs = static_cast<int>(
        std::llround(std::min(ms, static_cast<double>(std::numeric_limits<int>::max()))));

    const std::string bestKey = keys::bestTime(level);
    const bool hadBest = engine::Settings::hasKey(bestKey);
    const int stored = engine::Settings::getInt(bestKey);
    // A tie is not a new best; with no stored key, any time is.
    out.newBest = !hadBest || out.timeMs < stored;
    out.bestMs = out.newBest ? out.timeMs : stored;
    if (out.newBest) {
        engine::Settings::setInt(bestKey, out.timeMs);
    }

    const std::string medalKey = keys::medal(level);
    const int held = engine::Settings::getInt(medalKey);
    out.medal = times != nullptr ? medalFor(*times, out.timeMs) : NoMedal;
    out.bestMedal = std::max(held, out.medal);
    // Written only when better, so a slower run never lowers the medal held.
    if (out.medal > held) {
        engine::Settings::setInt(medalKey, out.medal);
    }
    return out;
}

}  // namespace game

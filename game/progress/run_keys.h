#pragma once

#include <string>

// Progress-store keys of run times, medals and the ghost.
namespace game::keys {

// "Ghost": playback of the best run's ghost, 0 off; absent reads as on.
inline constexpr const char* Ghost = "Ghost";
inline constexpr int kGhostDefault = 1;

// "BestTimeN": the best time of level N in milliseconds, absent until the level is first won.
inline std::string bestTime(int level) {
    return "BestTime" + std::to_string(level);
}

// "MedalN": the best medal won on level N (0 none, 1 bronze, 2 silver, 3 gold).
inline std::string medal(int level) {
    return "Medal" + std::to_string(level);
}

}  // namespace game::keys

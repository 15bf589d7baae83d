#pragma once

#include <string>

// Every key of the progress store, and the values reads fall back to on a fresh install.
namespace game::keys {

inline constexpr const char* TotalEarning = "TotalEarning";
inline constexpr const char* Vehicle = "Vehicle";
inline constexpr const char* Texture = "texture";
inline constexpr const char* Level = "Level";
inline constexpr const char* UnlockedLevel = "UnlockedLevel";
inline constexpr const char* FirstUnlock = "1";
inline constexpr const char* UnlockLevelAdd = "unlockleveladd";
inline constexpr const char* WinCount = "wincount";
inline constexpr const char* Controls = "controls";
inline constexpr const char* ShowRateDialog = "ShowRateDialog";
inline constexpr const char* AlreadyRated = "AlreadyRated";
inline constexpr const char* Npa = "npa";
inline constexpr const char* FirstRun = "FirstRun";
inline constexpr const char* OriginalX = "OriginalX";
inline constexpr const char* OriginalY = "OriginalY";
inline constexpr const char* ResQuality = "ResQuality";
inline constexpr const char* Night = "nt";
inline constexpr const char* SunOn = "soo";

inline constexpr int kVehicleCount = 7;

// "Vehicle1" ... "Vehicle7": vehicle k is owned.
inline std::string vehicleOwned(int vehicleNumber) {
    return "Vehicle" + std::to_string(vehicleNumber);
}

}  // namespace game::keys

namespace game::defaults {

// Integer keys read as 0 when absent, except these.
inline constexpr int ShowRateDialog = 1;
inline constexpr const char* Npa = "1";
// Written with the first "UnlockedLevel".
inline constexpr const char* FirstUnlockText = "1 0";

}  // namespace game::defaults

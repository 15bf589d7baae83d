/*
 * Builds the text scripts that drive the game through one soak session and the bookkeeping used to
 * judge the store afterwards. A script is a header followed by a garage or level body, and both
 * bodies start from the same menu steps. The header first checks the values read back from the
 * store, then sets the run counter, so the old counter is compared before it is overwritten.
 * Random sessions and calibration runs share these builders and differ only in where their choices
 * come from.
 */
#include "soak_sessions.h"

#include <array>

namespace soak {
namespace {

constexpr const char* kRunKey = "SoakRun";

// Prices of vehicles 2 to 7 as the garage sells them.
constexpr std::array<long long, 6> kPrices = {500, 1000, 2000, 3500, 5000, 8000};

// `call` rather than `click`: a rate-us prompt or a reward panel may cover a button, and the
// soak is about the store, not about taps.
constexpr const char* kToGarage = R"(wait 4.7
expect scene MainMenu
call MainMenu.Play
wait 2.6
)";

std::string garage(int videos, int vehicle) {
    std::string s = kToGarage;
    for (int i = 0; i < videos; ++i) {
        s += "call Video.ShowRewardedAd\nwait 4.5\ncall VehicleSelection.RewardOKBtnFun\n";
    }
    // Counting starts at vehicle 1, so vehicle 2 takes one step right and vehicle 4 takes three.
    for (int i = 1; i < vehicle; ++i) {
        s += "call VehicleSelection.RightFun\n";
    }
    s += "call VehicleSelection.unlockFunction\nframes 3\nquit\n";
    return s;
}

std::string level() {
    return std::string(kToGarage) + R"(call VehicleSelection.NextBtnFun
wait 2.6
call Levelselection.LoadLevel(1)
wait 1
expect scene GamePlay3a
call GamePlay.okObjective
key down Up
wait 17
call GamePlay.Next
wait 1
quit
)";
}

std::string header(int run, const std::map<std::string, long long>& expected) {
    std::string s;
    for (const auto& [key, value] : expected) {
        s += "expect int " + key + " " + std::to_string(value) + "\n";
    }
    return s + "set int " + kRunKey + " " + std::to_string(run) + "\n";
}

}  // namespace

const std::vector<std::string>& growingKeys() {
    static const std::vector<std::string> keys = {
        kRunKey,    "wincount", "UnlockedLevel", "ShowRateDialog", "Vehicle1", "Vehicle2",
        "Vehicle3", "Vehicle4", "Vehicle5",      "Vehicle6",       "Vehicle7",
    };
    return keys;
}

long long wealth(const std::map<std::string, long long>& ints) {
    const auto get = [&](const std::string& key) {
        const auto it = ints.find(key);
        return it == ints.end() ? 0LL : it->second;
    };
    long long total = get("TotalEarning");
    // Index i prices vehicle i + 2. Cash of 1500 with vehicles 2 and 4 owned gives 1500 + 500 +
    // 2000 = 4000.
    for (size_t i = 0; i < kPrices.size(); ++i) {
        total += get("Vehicle" + std::to_string(i + 2)) != 0 ? kPrices[i] : 0;
    }
    return total;
}

Session makeSession(std::mt19937& rng, int run, const std::map<std::string, long long>& expected) {
    const std::string head = header(run, expected);
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
        return {"level", head + level(), static_cast<int>(expected.size())};
    }
    // Separate statements fix the order of the draws, so a given generator state gives the same
    // session again.
    const int videos = std::uniform_int_distribution<int>(1, 3)(rng);
    const int vehicle = std::uniform_int_distribution<int>(2, 4)(rng);
    return {"garage", head + garage(videos, vehicle), static_cast<int>(expected.size())};
}

std::vector<Session> everyKind(int firstRun) {
    return {
        {"garage", header(firstRun, {}) + garage(2, 2)},
        {"level", header(firstRun + 1, {}) + level()},
    };
}

}  // namespace soak

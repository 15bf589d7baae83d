#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// One achievement as the game services list it. The simulation stands in for the progress a
// real service records: an achievement counts as unlocked once every one of its progress keys
// reads at least `atLeast` in the settings store, or when it is marked unlocked outright.
struct Achievement {
    std::string title;
    std::string description;
    std::vector<std::string> progressKeys;
    int atLeast = 1;
    bool unlocked = false;

    bool isUnlocked() const;
};

// The platform's game services (signed-in player, sign-in, achievements view), simulated in
// process: a sign-in completes on the main thread after a configured delay of simulated
// (unscaled) time with a configured result, and the achievements view is an overlay of UI.
class GameServices {
public:
    struct Config {
        bool signedInAtStart = false;
        bool signInSucceeds = true;
        float signInDelaySeconds = 1.5f;
        std::vector<Achievement> achievements{
            {"First Climb", "Finish level 1", {"wincount"}, 1},
            {"Hill Master", "Finish ten levels", {"wincount"}, 10},
            {"Collector",
             "Own every vehicle",
             {"Vehicle2", "Vehicle3", "Vehicle4", "Vehicle5", "Vehicle6", "Vehicle7"},
             1},
            {"Road Trip", "Unlock five levels", {"UnlockedLevel"}, 5},
        };
    };

    static GameServices& instance();

    // Back to `config`, signed out unless it says otherwise, with the overlay closed.
    void configure(Config config);
    const Config& config() const { return config_; }

    bool isSignedIn() const { return signedIn_; }
    // `done` runs with the result on the main thread, in the first frame at or after the delay.
    // Requests made while one is pending complete together with it.
    void authenticate(std::function<void(bool)> done);
    bool signInPending() const { return !waiting_.empty(); }

    // Opens the achievements overlay; signed out, it shows a line asking to sign in instead.
    void showAchievementsUI();
    void hideAchievementsUI();
    bool achievementsShown() const;
    int achievementsShownCount() const { return shownCount_; }

private:
    void poll();
    void finishSignIn();

    Config config_;
    bool signedIn_ = false;
    double signInDue_ = 0.0;
    std::vector<std::function<void(bool)>> waiting_;
    int shownCount_ = 0;
    unsigned generation_ = 0;
};

}  // namespace platform

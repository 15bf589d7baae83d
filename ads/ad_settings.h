#pragma once

#include <string>

namespace ads {

// The advertising account settings, read from assets/ads.json: the ad networks' ids that
// components start with unless the scene sets others, and the configuration document's address.
struct AdSettings {
    std::string bannerId;
    std::string interstitialId;
    std::string rewardId;
    std::string videoGameId;
    std::string exampleGameId;
    std::string configUrl;

    // Read once per run; a missing or malformed file logs an error naming it and its field and
    // leaves the ids empty.
    static const AdSettings& get();
    // Reads the file again (tests, or after the asset folder moves).
    static void reload();
};

}  // namespace ads

#pragma once

#include <string>

namespace platform {

// The cached-interstitial SDK (interstitials cached and shown at named locations), simulated in
// process: a cache completes after the location's load delay when it has fill.
class CachedInterstitial {
public:
    static void cacheInterstitial(const std::string& location);
    static bool hasInterstitial(const std::string& location);
    static void showInterstitial(const std::string& location);
    static int cacheRequests(const std::string& location);
    static int shown(const std::string& location);
    static void reset();
};

}  // namespace platform

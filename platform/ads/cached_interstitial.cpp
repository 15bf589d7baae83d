/*
 * Keeps two flags and two counters for each named location in the engine's context. A cache
 * request marks the location as caching and starts a timer, which turns the mark into a cached ad
 * or, without fill, into nothing. Showing uses up the cached ad and plays it full screen.
 */
#include "platform/ads/cached_interstitial.h"

#include <map>

#include "engine/core/context.h"
#include "platform/ads/ads_simulation.h"
#include "platform/ads/full_screen_ad.h"

namespace platform {
namespace {

// `caching` and `cached` are not true together: a request starts only when both are false, and the
// timer clears the first as it sets the second.
struct Location {
    bool caching = false;
    bool cached = false;
    int cacheRequests = 0;
    int shown = 0;
};

// Held by the engine's context.
struct LiveLocations {
    std::map<std::string, Location> value{};
};

std::map<std::string, Location>& locations() {
    return engine::Context::current().state<LiveLocations>().value;
}

void log(const std::string& text) {
    AdsSimulation::log("cached-interstitial: " + text);
}

}  // namespace

void CachedInterstitial::cacheInterstitial(const std::string& location) {
    log("cache " + location);
    Location& l = locations()[location];
    // Counted before the early return, so repeated requests show in the count although they start
    // no timer.
    ++l.cacheRequests;
    if (l.caching || l.cached) {
        return;
    }
    l.caching = true;
    const AdBehaviour& b = AdsSimulation::instance().config().cached(location);
    // Copied now, so a config change during the wait does not alter this request.
    const bool fill = b.fill;
    AdsSimulation::instance().after(b.loadDelay, [location, fill] {
        // Looked up again by name, because reset() may have emptied the map since the request and
        // left a kept reference dangling.
        Location& at = locations()[location];
        at.caching = false;
        at.cached = fill;
        log((fill ? "cached " : "failed to cache (no fill) ") + location);
    });
}

bool CachedInterstitial::hasInterstitial(const std::string& location) {
    // Asking about an unknown location adds an entry with everything false and zero.
    const bool has = locations()[location].cached;
    log("has " + location + ": " + (has ? "true" : "false"));
    return has;
}

void CachedInterstitial::showInterstitial(const std::string& location) {
    log("show " + location);
    Location& l = locations()[location];
    if (!l.cached) {
        return;
    }
    // Cleared before playing, so another show needs a new cache request first.
    l.cached = false;
    ++l.shown;
    playFullScreenAd("Interstitial " + location,
                     AdsSimulation::instance().config().cached(location),
                     [location](AdOutcome) { log("dismissed " + location); });
}

int CachedInterstitial::cacheRequests(const std::string& location) {
    return locations()[location].cacheRequests;
}

int CachedInterstitial::shown(const std::string& location) {
    return locations()[location].shown;
}

void CachedInterstitial::reset() {
    locations().clear();
}

}  // namespace platform

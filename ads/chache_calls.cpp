/*
 * Requests an interstitial for each of three fixed locations at scene start, without showing any
 * of them.
 */
#include "ads/chache_calls.h"

#include "platform/ads/cached_interstitial.h"

namespace ads {

void chacheCalls::start() {
    platform::CachedInterstitial::cacheInterstitial("Main Menu");
    platform::CachedInterstitial::cacheInterstitial("GameLoopEnd");
    platform::CachedInterstitial::cacheInterstitial("Static");
}

}  // namespace ads

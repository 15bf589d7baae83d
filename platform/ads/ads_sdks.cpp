/*
 * Resets the simulation before the three SDKs, so work queued for the old state is dropped before
 * that state is cleared; loading a file starts with the same reset.
 */
#include "platform/ads/ads_sdks.h"

#include "platform/ads/cached_interstitial.h"
#include "platform/ads/mobile_ads.h"
#include "platform/ads/video_ads.h"

namespace platform {

void resetAdSdks(AdsSimConfig config) {
    AdsSimulation::instance().configure(std::move(config));
    MobileAds::reset();
    VideoAds::reset();
    CachedInterstitial::reset();
}

bool loadAdSdks(const std::string& path, std::string* error) {
    resetAdSdks();
    return AdsSimulation::instance().loadFile(path, error);
}

}  // namespace platform

/*
 * Gives scene controls named operations that forward to ad code. The rewarded operations go to the
 * linked RewardedAdsButton, while chartboostadd() talks to the cached-interstitial SDK directly.
 */
#include "ads/calling_ads.h"

#include "engine/core/field_traits.h"
#include "platform/ads/cached_interstitial.h"

namespace ads {

void CallingAds::awake() {
    // The last component to awake wins, replacing an earlier one.
    instance = this;
}

void CallingAds::Showorvanaadd() {
    if (obj) {
        obj->ShowAd();
    }
}

void CallingAds::ShowOrvanaRewardedAd() {
    Showorvanaadd();
}

void CallingAds::chartboostadd() {
    // With an empty cache, a call just requests an ad and shows nothing; a later call shows it
    // once it has arrived.
    if (platform::CachedInterstitial::hasInterstitial(kLocation)) {
        platform::CachedInterstitial::showInterstitial(kLocation);
    } else {
        platform::CachedInterstitial::cacheInterstitial(kLocation);
    }
}

void CallingAds::reflect(engine::Reflector& r) {
    r.field("obj", obj).field("instance", instance);
    r.op("Showorvanaadd", &CallingAds::Showorvanaadd)
        .op("ShowOrvanaRewardedAd", &CallingAds::ShowOrvanaRewardedAd)
        .op("chartboostadd", &CallingAds::chartboostadd)
        .op("ShowAdmobInter", &CallingAds::ShowAdmobInter)
        .op("bannerTL", &CallingAds::bannerTL)
        .op("bannerTR", &CallingAds::bannerTR)
        .op("bannerTC", &CallingAds::bannerTC)
        .op("bannerBC", &CallingAds::bannerBC)
        .op("bannerBL", &CallingAds::bannerBL)
        .op("bannerBR", &CallingAds::bannerBR)
        .op("HideBaner", &CallingAds::HideBaner)
        .op("rewardedadd", &CallingAds::rewardedadd);
}

}  // namespace ads

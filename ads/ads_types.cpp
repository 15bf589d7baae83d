/*
 * Adds the advertising component types to the engine's shared type registry in one call, which has
 * to happen before a scene using them is loaded. A new advertising component needs both its header
 * included and its own add line here to become available to scenes.
 */
#include "ads/ads_types.h"

#include "ads/admob.h"
#include "ads/admob_banner_ad.h"
#include "ads/admob_interstitial_ad.h"
#include "ads/admob_reward_ad.h"
#include "ads/admob_server.h"
#include "ads/ads_manager.h"
#include "ads/calling_ads.h"
#include "ads/chache_calls.h"
#include "ads/orvana_ads_example.h"
#include "ads/rewarded_ads_button.h"
#include "ads/rewarded_video_offer.h"
#include "ads/video.h"
#include "engine/core/type_registry.h"

namespace ads {

void registerAdsTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<Admob>();
    reg.add<AdmobBannerAd>();
    reg.add<AdmobInterstitialAd>();
    reg.add<AdmobRewardAd>();
    reg.add<AdmobServer>();
    reg.add<AdsManager>();
    reg.add<CallingAds>();
    reg.add<chacheCalls>();
    reg.add<OrvanaAdsExample>();
    reg.add<RewardedAdsButton>();
    reg.add<RewardedVideoOffer>();
    reg.add<Video>();
}

}  // namespace ads

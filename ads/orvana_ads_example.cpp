/*
 * Plays one rewarded placement and grants the garage reward when it finishes, logging the SDK's
 * reports on the way. The component listens to the SDK between start() and onDestroy(). A play
 * request that comes too early is just logged, whereas an SDK error also opens the garage's
 * failure panel.
 */
#include "ads/orvana_ads_example.h"

#include "ads/ad_settings.h"
#include "ads/reward_grant.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"

namespace ads {

OrvanaAdsExample::OrvanaAdsExample() : gameId(AdSettings::get().exampleGameId) {}

void OrvanaAdsExample::start() {
    // Registered before initialize() so that reports raised during initialization reach this
    // listener.
    platform::VideoAds::addListener(this);
    platform::VideoAds::initialize(gameId, testMode);
}

void OrvanaAdsExample::onDestroy() {
    platform::VideoAds::removeListener(this);
}

void OrvanaAdsExample::PlayRewardedAd() {
    if (platform::VideoAds::isReady(kPlacement)) {
        platform::VideoAds::show(kPlacement);
    } else {
        engine::Log::info("not ready");
    }
}

void OrvanaAdsExample::onReady(const std::string&) {
    engine::Log::info("Ads are ready");
}

void OrvanaAdsExample::onError(const std::string& message) {
    engine::Log::info("error: " + message);
    showRewardedFailed();
}

void OrvanaAdsExample::onStart(const std::string&) {
    engine::Log::info("video started");
}

void OrvanaAdsExample::onFinish(const std::string& placement, platform::ShowResult result) {
    // The placement check keeps a video finished at another placement from paying out here; such a
    // finish, like a skip, reaches neither branch.
    if (result == platform::ShowResult::Finished && placement == kPlacement) {
        engine::Log::info("player should be rewarded");
        grantReward();
    } else if (result == platform::ShowResult::Failed) {
        engine::Log::info("did not finished");
    }
}

void OrvanaAdsExample::reflect(engine::Reflector& r) {
    r.field("gameId", gameId).field("testMode", testMode);
    r.op("PlayRewardedAd", &OrvanaAdsExample::PlayRewardedAd);
}

}  // namespace ads

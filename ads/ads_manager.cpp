/*
 * Plays a rewarded video on request and grants the garage reward when the SDK reports it finished.
 * The component is itself the SDK's listener from start() until onDestroy(), so the outcome
 * arrives in onFinish() rather than from the show call.
 */
#include "ads/ads_manager.h"

#include "ads/ad_settings.h"
#include "ads/reward_grant.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"

namespace ads {

AdsManager::AdsManager() : GameID(AdSettings::get().videoGameId) {}

void AdsManager::start() {
    platform::VideoAds::addListener(this);
    platform::VideoAds::initialize(GameID, testmode);
}

void AdsManager::onDestroy() {
    // The SDK was given a raw pointer to this object, so the registration must end before the
    // object does.
    platform::VideoAds::removeListener(this);
}

void AdsManager::ShowRewardedVideo() {
    if (platform::VideoAds::isReady(RewID)) {
        platform::VideoAds::show(RewID);
    } else {
        showRewardedFailed();
    }
}

void AdsManager::onReady(const std::string&) {}

void AdsManager::onError(const std::string&) {}

void AdsManager::onStart(const std::string&) {}

void AdsManager::onFinish(const std::string&, platform::ShowResult result) {
    // A skipped video matches neither branch and ends with no grant and no log line.
    if (result == platform::ShowResult::Failed) {
        engine::Log::warning("failed");
    } else if (result == platform::ShowResult::Finished) {
        grantReward();
    }
}

void AdsManager::reflect(engine::Reflector& r) {
    r.field("GameID", GameID).field("testmode", testmode).field("RewID", RewID);
    r.op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
}

}  // namespace ads

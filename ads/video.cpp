/*
 * Offers a rewarded video on pointer press and a plain video through ShowAd(). A press runs
 * ShowRewardedAd(), whose result comes back to shown(), where a finished video is the one outcome
 * that grants the garage reward. When nothing is ready, the rewarded path opens the failure panel
 * while the plain path merely logs.
 */
#include "ads/video.h"

#include "ads/reward_grant.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace ads {

void Video::start() {
    platform::VideoAds::initialize(OrvanaAdId, TestMode);
    // Logs only if initialization has already completed by the time initialize() returns.
    if (platform::VideoAds::isInitialized()) {
        engine::Log::info("Initilaised");
    }
}

void Video::onPointerDown() {
    ShowRewardedAd();
    // The offer is removed whether or not a video was ready.
    if (engine::GameObject* offer = engine::GameObject::find(kOfferDialogue)) {
        engine::destroy(offer);
    }
}

void Video::ShowRewardedAd() {
    const bool ready = platform::VideoAds::isReady(kPlacement);
    engine::Log::info(ready ? "True" : "False");
    if (ready) {
        engine::Log::info(" RewardedAds Loaded");
        // shown() is passed without an object and uses no members, so the result is handled even
        // if this component is gone by then.
        platform::VideoAds::show(kPlacement, &Video::shown);
    } else {
        engine::Log::info(" Rewarded Sprru No Add");
        showRewardedFailed();
    }
}

void Video::ShowAd() {
    if (platform::VideoAds::isReady()) {
        engine::Log::info(" orvana add");
        // No callback is given here, so shown() does not run for this video.
        platform::VideoAds::show();
    } else {
        engine::Log::info(" orvana No Add");
    }
}

void Video::shown(platform::ShowResult result) {
    switch (result) {
        case platform::ShowResult::Finished:
            engine::Log::info("The ad was successfully shown.");
            grantReward();
            engine::Log::info("Level Unlock");
            break;
        case platform::ShowResult::Skipped:
            engine::Log::info("The ad was skipped before reaching the end.");
            break;
        case platform::ShowResult::Failed:
            engine::Log::error("The ad failed to be shown.");
            break;
    }
}

void Video::reflect(engine::Reflector& r) {
    r.field("OrvanaAdId", OrvanaAdId).field("TestMode", TestMode);
    r.op("ShowRewardedAd", &Video::ShowRewardedAd).op("ShowAd", &Video::ShowAd);
}

}  // namespace ads

/*
 * Runs the rewarded ad as a chain of callbacks: a click requests an ad, the loaded report shows
 * it, and the watched report grants the reward and re-enables the button.
 */
#include "ads/admob_reward_ad.h"

#include "ads/reward_grant.h"
#include "engine/core/field_traits.h"

namespace ads {

void AdmobRewardAd::start() {
    // The handlers may outlive this component, so each one checks this reference before calling
    // in.
    const engine::Ref<AdmobRewardAd> self(this);
    if (uiWatchAdButton) {
        uiWatchAdButton->onClick.subscribe([self] {
            if (self) {
                self->clicked();
            }
        });
    }
    if (admob) {
        admob->OnRewardAdLoaded.subscribe([self] {
            if (self) {
                self->loaded();
            }
        });
        admob->OnRewardAdWatched.subscribe([self](const platform::Reward&) {
            if (self) {
                self->watched();
            }
        });
    }
}

void AdmobRewardAd::clicked() {
    if (!admob) {
        return;
    }
    admob->RequestRewardAd();
    // Blocks a second click, which would replace the ad object while it is still loading.
    if (uiWatchAdButton) {
        uiWatchAdButton->setInteractable(false);
    }
}

void AdmobRewardAd::loaded() {
    if (admob) {
        admob->ShowRewardAd();
    }
}

void AdmobRewardAd::watched() {
    grantReward();
    if (uiWatchAdButton) {
        uiWatchAdButton->setInteractable(true);
    }
}

void AdmobRewardAd::reflect(engine::Reflector& r) {
    r.field("admob", admob).field("uiWatchAdButton", uiWatchAdButton);
}

}  // namespace ads

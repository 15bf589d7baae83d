/*
 * Runs a cycle between a button and Admob's rewarded ad: request, loaded, shown, closed, request
 * again. A finished load enables the button, and a new request, a press or a failed load disables
 * it. The reward is granted from the watched event, independently of the closing that continues
 * the cycle.
 */
#include "ads/admob_reward_ad.h"

#include "ads/reward_grant.h"
#include "engine/core/field_traits.h"

namespace ads {

void AdmobRewardAd::start() {
    const engine::Ref<AdmobRewardAd> self(this);
    look_.bind(uiWatchAdButton.get());
    if (uiWatchAdButton) {
        subscriptions_.push_back(uiWatchAdButton->onClick.subscribe([self] {
            if (self) {
                self->clicked();
            }
        }));
    }
    if (!admob) {
        return;
    }
    const auto call = [self](void (AdmobRewardAd::*handler)()) {
        return [self, handler] {
            if (self) {
                (self.get()->*handler)();
            }
        };
    };
    // The garage may open long after the SDK has started.
    if (admob->initComplete()) {
        // Requesting before the load handlers below are attached loses no report, because Admob
        // raises its events in a later frame.
        RequestNextAd();
    } else {
        subscriptions_.push_back(
            admob->OnInitComplete.subscribe(call(&AdmobRewardAd::RequestNextAd)));
    }
    subscriptions_.push_back(admob->OnRewardAdLoaded.subscribe(call(&AdmobRewardAd::loaded)));
    subscriptions_.push_back(
        admob->OnRewardAdFailedToLoad.subscribe(call(&AdmobRewardAd::failedToLoad)));
    // Skipped or watched, a shown ad is spent.
    subscriptions_.push_back(
        admob->OnRewardAdClosed.subscribe(call(&AdmobRewardAd::RequestNextAd)));
    subscriptions_.push_back(admob->OnRewardAdWatched.subscribe([self](const platform::Reward&) {
        if (self) {
            self->watched();
        }
    }));
}

void AdmobRewardAd::RequestNextAd() {
    look_.show(false);
    if (admob) {
        admob->RequestRewardAd();
    }
}

void AdmobRewardAd::clicked() {
    // Asks the ad object itself, so a press without a loaded ad leaves the button as it is.
    if (!admob || !admob->AdReward || !admob->AdReward->isLoaded()) {
        return;
    }
    // Disabled before the show starts, so a second press cannot ask for the same ad again.
    look_.show(false);
    admob->ShowRewardAd();
}

void AdmobRewardAd::loaded() {
    look_.show(true);
}

void AdmobRewardAd::failedToLoad() {
    look_.show(false);
    // The string matches the op name registered in reflect(); keep the two in step when renaming.
    engine::invoke(this, "RequestNextAd", kRetrySeconds);
}

void AdmobRewardAd::watched() {
    grantReward();
}

void AdmobRewardAd::reflect(engine::Reflector& r) {
    r.field("admob", admob).field("uiWatchAdButton", uiWatchAdButton);
    r.op("RequestNextAd", &AdmobRewardAd::RequestNextAd);
}

}  // namespace ads

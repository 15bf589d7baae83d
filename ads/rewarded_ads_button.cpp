/*
 * Loads one placement of the video-ads SDK, enables a button when that placement reports loaded,
 * and shows the ad on a click. awake() settles the placement id that later calls pass on and
 * reports are compared with, so it has to run before LoadAd(). The first load comes from a call to
 * LoadAd(); after that, a completed show starts the next one.
 */
#include "ads/rewarded_ads_button.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"

namespace ads {

void RewardedAdsButton::awake() {
    // The engine runs on no iOS target, so every build takes the Android placement.
    _adUnitId = _androidAdUnitId;
    if (_showAdButton) {
        _showAdButton->setInteractable(false);
    }
}

void RewardedAdsButton::onDestroy() {
    clickHandlers_.clear();
}

void RewardedAdsButton::LoadAd() {
    engine::Log::info("Loading Ad: " + _adUnitId);
    platform::VideoAds::load(_adUnitId, this);
}

void RewardedAdsButton::ShowAd() {
    if (_showAdButton) {
        // Stays disabled until onAdLoaded() reports the placement again, so one loaded ad is not
        // shown twice from the button.
        _showAdButton->setInteractable(false);
    }
    // The class implements both the load and the show listener; the cast names the one that show()
    // is given.
    platform::VideoAds::show(_adUnitId, static_cast<platform::VideoAdsShowListener*>(this));
}

void RewardedAdsButton::onAdLoaded(const std::string& placement) {
    engine::Log::info("Ad Loaded: " + placement);
    // A report for another placement must not enable this button, and without a button there is
    // nothing to enable.
    if (placement != _adUnitId || !_showAdButton) {
        return;
    }
    const engine::Ref<RewardedAdsButton> self(this);
    clickHandlers_.push_back(_showAdButton->onClick.subscribe([self] {
        if (self) {
            self->ShowAd();
        }
    }));
    _showAdButton->setInteractable(true);
}

void RewardedAdsButton::onFailedToLoad(const std::string& placement, platform::LoadError error,
                                       const std::string& message) {
    engine::Log::info("Error loading Ad Unit " + placement + ": " + platform::loadErrorName(error) +
                      " - " + message);
}

void RewardedAdsButton::onShowFailure(const std::string& placement, platform::ShowError error,
                                      const std::string& message) {
    engine::Log::info("Error showing Ad Unit " + placement + ": " + platform::showErrorName(error) +
                      " - " + message);
}

void RewardedAdsButton::onShowStart(const std::string&) {}

void RewardedAdsButton::onShowClick(const std::string&) {}

void RewardedAdsButton::onShowComplete(const std::string& placement,
                                       platform::ShowCompletionState state) {
    if (placement == _adUnitId && state == platform::ShowCompletionState::Completed) {
        engine::Log::info("Orvana Ads Rewarded Ad Completed");
        // The finished show has used up its ad, so the next is loaded at once and its onAdLoaded()
        // enables the button again.
        platform::VideoAds::load(_adUnitId, this);
    }
}

void RewardedAdsButton::reflect(engine::Reflector& r) {
    r.field("_showAdButton", _showAdButton)
        .field("_androidAdUnitId", _androidAdUnitId)
        .field("_iOsAdUnitId", _iOsAdUnitId)
        .field("_adUnitId", _adUnitId);
    r.op("LoadAd", &RewardedAdsButton::LoadAd).op("ShowAd", &RewardedAdsButton::ShowAd);
}

}  // namespace ads

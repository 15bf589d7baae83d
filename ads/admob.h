#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "platform/ads/mobile_ads.h"

namespace ads {

// The mobile-ads component: starts the SDK, builds every ad request, owns the banner,
// interstitial and rewarded ad objects, and relays their reports to the main thread as events
// of its own.
class Admob : public engine::Script {
    ENGINE_COMPONENT(Admob)
public:
    Admob();

    std::string idBanner;
    std::string idInterstitial;
    std::string idReward;
    bool serverAdUnitsEnabled = false;
    std::shared_ptr<platform::BannerView> AdBanner;
    std::shared_ptr<platform::InterstitialAd> AdInterstitial;
    std::shared_ptr<platform::RewardedAd> AdReward;

    engine::Event<> OnInitComplete;
    engine::Event<> OnBannerAdOpening;
    engine::Event<> OnInterstitialAdLoaded;
    engine::Event<> OnInterstitialAdFailedToLoad;
    engine::Event<> OnInterstitialAdOpening;
    engine::Event<> OnInterstitialAdClosed;
    engine::Event<const platform::Reward&> OnRewardAdWatched;
    engine::Event<> OnRewardAdLoaded;
    engine::Event<> OnRewardAdFailedToLoad;
    engine::Event<> OnRewardAdOpening;
    engine::Event<> OnRewardAdClosed;

    void start() override;
    void onDestroy() override;
    // OnInitComplete has been raised, for placements that start after it.
    bool initComplete() const { return initComplete_; }

    platform::AdRequest CreateAdRequest();
    void ShowBannerAd();
    void DestroyBannerAd();
    void RequestInterstitialAd();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();
    void RequestRewardAd();
    void ShowRewardAd();

    void reflect(engine::Reflector& r) override;

private:
    void applyServerAdUnits();

    bool initComplete_ = false;
};

}  // namespace ads

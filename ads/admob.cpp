/*
 * Drives the mobile-ads SDK for one component: start() configures and initializes it, the request
 * and show methods create and display ads, and relay() turns SDK callbacks into the component's
 * own events. Each ad is a new object that takes the current id of its kind and replaces the
 * previous object. Listeners are attached before loadAd(), so that a quick report is not missed.
 * Interstitial and rewarded ads are loaded first and shown by a later call, while the banner is
 * created and loaded in one.
 */
#include "ads/admob.h"

#include "ads/ad_settings.h"
#include "ads/admob_server.h"
#include "engine/core/field_traits.h"
#include "engine/core/ref.h"
#include "engine/store/settings_store.h"

namespace ads {
namespace {

constexpr const char* kNpaKey = "npa";

// SDK reports arrive on the SDK's own thread; the event is raised in a later frame on the main
// thread, and not at all once the component is gone. The ad objects are the component's own, so
// their relays live as long as they do.
template <class... Args>
auto relay(engine::Ref<Admob> self, engine::Event<Args...> Admob::*event) {
    // The outer callback runs where the SDK reports and only queues work; the inner one runs on
    // the main thread, where the component can be checked and used. Arguments are captured by
    // copy, so a Reward passed by reference is still valid when the event is raised later.
    return [self, event](Args... args) {
        platform::MobileAds::runOnMainThread([self, event, args...] {
            if (Admob* a = self.get()) {
                (a->*event).raise(args...);
            }
        });
    };
}

// An id that was not fetched, or was fetched as an empty string, leaves the current id in place.
void applyIfSet(const std::optional<std::string>& fetched, std::string& id) {
    if (fetched && !fetched->empty()) {
        id = *fetched;
    }
}

}  // namespace

// These are only starting values: scene fields can replace them through reflect(), and start() can
// then replace those with fetched ids.
Admob::Admob()
    : idBanner(AdSettings::get().bannerId),
      idInterstitial(AdSettings::get().interstitialId),
      idReward(AdSettings::get().rewardId) {}

void Admob::start() {
    // Runs before initialize() because placements request ads from OnInitComplete, and an ad takes
    // its id when it is created.
    applyServerAdUnits();
    platform::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment =
        platform::TagForChildDirectedTreatment::Unspecified;
    platform::MobileAds::setRequestConfiguration(configuration);
    engine::Ref<Admob> self(this);
    platform::MobileAds::initialize([self](const platform::InitializationStatus&) {
        platform::MobileAds::runOnMainThread([self] {
            if (Admob* a = self.get()) {
                // Set before the event is raised, so a handler that asks initComplete() already
                // gets true.
                a->initComplete_ = true;
                a->OnInitComplete.raise();
            }
        });
    });
}

void Admob::applyServerAdUnits() {
    if (!serverAdUnitsEnabled) {
        return;
    }
    const AdmobServerAdUnits& fetched = AdmobServerAdUnits::current();
    applyIfSet(fetched.BannerId, idBanner);
    applyIfSet(fetched.InterstitialId, idInterstitial);
    applyIfSet(fetched.RewardId, idReward);
}

void Admob::onDestroy() {
    DestroyBannerAd();
    DestroyInterstitialAd();
}

platform::AdRequest Admob::CreateAdRequest() {
    platform::AdRequest request;
    request.tagForChildDirectedTreatment = false;
    // Read anew for each request, so a changed setting takes effect with the next ad requested,
    // not with one already loading.
    request.extras["npa"] =
        engine::Settings::hasKey(kNpaKey) ? engine::Settings::getString(kNpaKey, "1") : "1";
    return request;
}

void Admob::ShowBannerAd() {
    AdBanner = std::make_shared<platform::BannerView>(idBanner, platform::AdSize{320, 50},
                                                      platform::AdPosition::Top);
    AdBanner->onAdOpening.subscribeForever(
        relay(engine::Ref<Admob>(this), &Admob::OnBannerAdOpening));
    AdBanner->loadAd(CreateAdRequest());
}

void Admob::DestroyBannerAd() {
    if (AdBanner) {
        AdBanner->destroy();
    }
}

void Admob::RequestInterstitialAd() {
    AdInterstitial = std::make_shared<platform::InterstitialAd>(idInterstitial);
    const engine::Ref<Admob> self(this);
    AdInterstitial->onAdClosed.subscribeForever(relay(self, &Admob::OnInterstitialAdClosed));
    AdInterstitial->onAdOpening.subscribeForever(relay(self, &Admob::OnInterstitialAdOpening));
    // The wrapper drops the AdError, because this event carries no arguments and its relay accepts
    // none.
    AdInterstitial->onAdFailedToLoad.subscribeForever(
        [r = relay(self, &Admob::OnInterstitialAdFailedToLoad)](const platform::AdError&) { r(); });
    AdInterstitial->onAdLoaded.subscribeForever(relay(self, &Admob::OnInterstitialAdLoaded));
    AdInterstitial->loadAd(CreateAdRequest());
}

void Admob::ShowInterstitialAd() {
    // A call with no ad requested, or before its load has finished, does nothing.
    if (AdInterstitial && AdInterstitial->isLoaded()) {
        AdInterstitial->show();
    }
}

void Admob::DestroyInterstitialAd() {
    if (AdInterstitial) {
        AdInterstitial->destroy();
    }
}

void Admob::RequestRewardAd() {
    AdReward = std::make_shared<platform::RewardedAd>(idReward);
    const engine::Ref<Admob> self(this);
    AdReward->onAdClosed.subscribeForever(relay(self, &Admob::OnRewardAdClosed));
    AdReward->onAdOpening.subscribeForever(relay(self, &Admob::OnRewardAdOpening));
    AdReward->onAdFailedToLoad.subscribeForever(
        [r = relay(self, &Admob::OnRewardAdFailedToLoad)](const platform::AdError&) { r(); });
    AdReward->onAdLoaded.subscribeForever(relay(self, &Admob::OnRewardAdLoaded));
    // Earning the reward and closing the ad are separate events, so a listener that grants
    // something belongs on this one.
    AdReward->onUserEarnedReward.subscribeForever(relay(self, &Admob::OnRewardAdWatched));
    AdReward->loadAd(CreateAdRequest());
}

void Admob::ShowRewardAd() {
    if (AdReward && AdReward->isLoaded()) {
        AdReward->show();
    }
}

void Admob::reflect(engine::Reflector& r) {
    r.field("idBanner", idBanner)
        .field("idInterstitial", idInterstitial)
        .field("idReward", idReward)
        .field("serverAdUnitsEnabled", serverAdUnitsEnabled);
    r.op("ShowBannerAd", &Admob::ShowBannerAd)
        .op("DestroyBannerAd", &Admob::DestroyBannerAd)
        .op("RequestInterstitialAd", &Admob::RequestInterstitialAd)
        .op("ShowInterstitialAd", &Admob::ShowInterstitialAd)
        .op("DestroyInterstitialAd", &Admob::DestroyInterstitialAd)
        .op("RequestRewardAd", &Admob::RequestRewardAd)
        .op("ShowRewardAd", &Admob::ShowRewardAd);
}

}  // namespace ads

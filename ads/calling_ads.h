#pragma once

#include "ads/rewarded_ads_button.h"
#include "engine/core/ref.h"

namespace ads {

// Operations scene controls bind to: rewarded video through `obj` and the cached interstitial.
class CallingAds : public engine::Script {
    ENGINE_COMPONENT(CallingAds)
public:
    static constexpr const char* kLocation = "Default";

    engine::Ref<RewardedAdsButton> obj;
    // The facade created most recently.
    static inline engine::Ref<CallingAds> instance;

    void awake() override;

    void Showorvanaadd();
    void ShowOrvanaRewardedAd();
    void chartboostadd();
    void ShowAdmobInter() {}
    void bannerTL() {}
    void bannerTR() {}
    void bannerTC() {}
    void bannerBC() {}
    void bannerBL() {}
    void bannerBR() {}
    void HideBaner() {}
    void rewardedadd() {}

    void reflect(engine::Reflector& r) override;
};

}  // namespace ads

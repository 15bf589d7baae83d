#pragma once

#include <vector>

#include "ads/admob.h"
#include "ads/rewarded_offer_look.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"

namespace ads {

// The garage's watch button over the mobile-ads rewarded ad: an ad is loaded ahead, the button
// is pressable only while one is ready, a press shows it, and the player earning the reward
// grants. After every show, and a while after a failed load, the next ad is asked for.
class AdmobRewardAd : public engine::Script {
    ENGINE_COMPONENT(AdmobRewardAd)
public:
    static constexpr float kRetrySeconds = 5.0f;

    engine::Ref<Admob> admob;
    engine::Ref<engine::Button> uiWatchAdButton;

    void start() override;
    // Loads the next rewarded ad; the button comes back once it has loaded.
    void RequestNextAd();
    bool videoReady() const { return look_.ready(); }

    void reflect(engine::Reflector& r) override;

private:
    void clicked();
    void loaded();
    void failedToLoad();
    void watched();

    RewardedOfferLook look_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ads

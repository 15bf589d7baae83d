#pragma once

#include "ads/admob.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"

namespace ads {

// The garage's watch button over the mobile-ads rewarded ad: load on click, show once loaded,
// grant once the player has earned the reward.
class AdmobRewardAd : public engine::Script {
    ENGINE_COMPONENT(AdmobRewardAd)
public:
    engine::Ref<Admob> admob;
    engine::Ref<engine::Button> uiWatchAdButton;

    void start() override;
    void reflect(engine::Reflector& r) override;

private:
    void clicked();
    void loaded();
    void watched();
};

}  // namespace ads

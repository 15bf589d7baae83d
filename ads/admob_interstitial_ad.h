#pragma once

#include "ads/admob.h"
#include "engine/core/event.h"
#include "engine/core/game_over_source.h"
#include "engine/core/ref.h"

namespace ads {

// Loads an interstitial once the mobile-ads SDK has started and shows it at game over.
class AdmobInterstitialAd : public engine::Script {
    ENGINE_COMPONENT(AdmobInterstitialAd)
public:
    engine::Ref<Admob> admob;
    engine::Ref<engine::GameOverSource> gameoverSimulator;

    void start() override;
    void reflect(engine::Reflector& r) override;

private:
    engine::Subscription initComplete_;
    engine::Subscription gameOver_;
};

}  // namespace ads

/*
 * Connects two event sources at start: Admob's completed initialization requests an interstitial,
 * and the game-over event shows it if it has loaded by then. Each source is optional and is
 * skipped when its reference is unset.
 */
#include "ads/admob_interstitial_ad.h"

#include "engine/core/field_traits.h"
namespace ads {

void AdmobInterstitialAd::start() {
    const engine::Ref<Admob> ad = admob;
    if (ad) {
        initComplete_ = ad->OnInitComplete.subscribe([ad] {
            if (ad) {
                ad->RequestInterstitialAd();
            }
        });
    }
    if (gameoverSimulator) {
        gameOver_ = gameoverSimulator->OnGameover.subscribe([ad] {
            if (ad) {
                ad->ShowInterstitialAd();
            }
        });
    }
}

void AdmobInterstitialAd::reflect(engine::Reflector& r) {
    r.field("admob", admob).field("gameoverSimulator", gameoverSimulator);
}

}  // namespace ads

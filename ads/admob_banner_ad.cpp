/*
 * Subscribes to an Admob component at start: its completed initialization triggers ShowBannerAd(),
 * and each banner opening writes a log line. Without an Admob reference nothing is subscribed.
 */
#include "ads/admob_banner_ad.h"

#include "engine/core/field_traits.h"
#include "engine/core/log.h"

namespace ads {

void AdmobBannerAd::start() {
    Admob* a = admob.get();
    if (a == nullptr) {
        return;
    }
    const engine::Ref<Admob> ad = admob;
    initComplete_ = a->OnInitComplete.subscribe([ad] {
        if (ad) {
            ad->ShowBannerAd();
        }
    });
    opening_ = a->OnBannerAdOpening.subscribe([] { engine::Log::info("Banner ad is clicked"); });
}

void AdmobBannerAd::reflect(engine::Reflector& r) {
    r.field("admob", admob);
}

}  // namespace ads

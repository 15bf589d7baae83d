#pragma once

#include "ads/admob.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace ads {

// Shows a banner as soon as the mobile-ads SDK has started.
class AdmobBannerAd : public engine::Script {
    ENGINE_COMPONENT(AdmobBannerAd)
public:
    engine::Ref<Admob> admob;

    void start() override;
    void reflect(engine::Reflector& r) override;

private:
    engine::Subscription initComplete_;
    engine::Subscription opening_;
};

}  // namespace ads

#pragma once

#include <string>

#include "engine/core/component.h"
#include "platform/ads/video_ads.h"

namespace ads {

// Rewarded video of the video-ads SDK at placement "rewarded", with log lines for every report.
class OrvanaAdsExample : public engine::Script, public platform::VideoAdsListener {
    ENGINE_COMPONENT(OrvanaAdsExample)
public:
    static constexpr const char* kPlacement = "rewarded";

    OrvanaAdsExample();

    std::string gameId;
    bool testMode = true;

    void start() override;
    void onDestroy() override;
    void PlayRewardedAd();

    void onReady(const std::string& placement) override;
    void onError(const std::string& message) override;
    void onStart(const std::string& placement) override;
    void onFinish(const std::string& placement, platform::ShowResult result) override;

    void reflect(engine::Reflector& r) override;
};

}  // namespace ads

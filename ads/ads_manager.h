#pragma once

#include <string>

#include "engine/core/component.h"
#include "platform/ads/video_ads.h"

namespace ads {

// Rewarded video of the video-ads SDK at placement RewID; grants on any Finished show.
class AdsManager : public engine::Script, public platform::VideoAdsListener {
    ENGINE_COMPONENT(AdsManager)
public:
    AdsManager();

    std::string GameID;
    bool testmode = false;
    std::string RewID = "rewarded";

    void start() override;
    void onDestroy() override;
    void ShowRewardedVideo();

    void onReady(const std::string& placement) override;
    void onError(const std::string& message) override;
    void onStart(const std::string& placement) override;
    void onFinish(const std::string& placement, platform::ShowResult result) override;

    void reflect(engine::Reflector& r) override;
};

}  // namespace ads

#pragma once

#include <string>

#include "engine/core/component.h"
#include "platform/ads/video_ads.h"

namespace ads {

// The video offer: pressing its object (or ShowRewardedAd) plays placement "rewardedVideo" and
// grants on Finished; ShowAd plays the default placement without reward.
class Video : public engine::Script {
    ENGINE_COMPONENT(Video)
public:
    static constexpr const char* kPlacement = "rewardedVideo";
    static constexpr const char* kOfferDialogue = "VideoAdDialogue(Clone)";

    std::string OrvanaAdId;
    bool TestMode = false;

    void start() override;
    void onPointerDown() override;
    void ShowRewardedAd();
    void ShowAd();

    void reflect(engine::Reflector& r) override;

private:
    static void shown(platform::ShowResult result);
};

}  // namespace ads

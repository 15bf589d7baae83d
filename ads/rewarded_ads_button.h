#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"
#include "platform/ads/video_ads.h"

namespace ads {

// Load-then-show rewarded video of the video-ads SDK behind one button; reloads after a
// completed show and grants nothing itself.
class RewardedAdsButton : public engine::Script,
                          public platform::VideoAdsLoadListener,
                          public platform::VideoAdsShowListener {
    ENGINE_COMPONENT(RewardedAdsButton)
public:
    engine::Ref<engine::Button> _showAdButton;
    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _iOsAdUnitId = "Rewarded_iOS";
    std::string _adUnitId;

    void awake() override;
    void onDestroy() override;
    void LoadAd();
    void ShowAd();

    void onAdLoaded(const std::string& placement) override;
    void onFailedToLoad(const std::string& placement, platform::LoadError error,
                        const std::string& message) override;
    void onShowFailure(const std::string& placement, platform::ShowError error,
                       const std::string& message) override;
    void onShowStart(const std::string& placement) override;
    void onShowClick(const std::string& placement) override;
    void onShowComplete(const std::string& placement, platform::ShowCompletionState state) override;

    // Click handlers this component added to the button, for teardown.
    size_t clickHandlerCount() const { return clickHandlers_.size(); }

    void reflect(engine::Reflector& r) override;

private:
    std::vector<engine::Subscription> clickHandlers_;
};

}  // namespace ads

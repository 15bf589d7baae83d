#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace platform {

// The mobile-ads SDK (banners, interstitials and rewarded ads by ad unit id), simulated in
// process. Ad reports and the start completion arrive on a thread of the SDK's own; game code
// hands them to the main thread with MobileAds::runOnMainThread.

enum class TagForChildDirectedTreatment { Unspecified, True, False };

struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment =
        TagForChildDirectedTreatment::Unspecified;
};

struct AdRequest {
    bool tagForChildDirectedTreatment = false;
    std::map<std::string, std::string> extras;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

struct InitializationStatus {
    bool ready = true;
};

enum class AdPosition { Top, Bottom };

struct AdSize {
    int width = 320;
    int height = 50;
};

class MobileAds {
public:
    static void setRequestConfiguration(const RequestConfiguration& configuration);
    static const RequestConfiguration& requestConfiguration();
    // `done` is called once per call, off the main thread, after the start delay.
    static void initialize(std::function<void(const InitializationStatus&)> done);
    // `task` runs on the main thread in a later frame.
    static void runOnMainThread(std::function<void()> task);
    static int initializeCount();
    static void reset();
};

// A banner view: shows itself on the overlay once loaded.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void loadAd(const AdRequest& request);
    void destroy();
    bool isShown() const { return static_cast<bool>(overlay_); }
    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    // The request of the last load.
    const AdRequest& lastRequest() const { return lastRequest_; }
    // Simulates the player tapping the banner.
    void tap();

    engine::Event<> onAdLoaded;
    engine::Event<const AdError&> onAdFailedToLoad;
    engine::Event<> onAdOpening;

private:
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    AdRequest lastRequest_;
    bool destroyed_ = false;
    engine::Ref<engine::GameObject> overlay_;
};

// Shared by interstitial and rewarded ads: load once, show once.
class FullScreenMobileAd : public std::enable_shared_from_this<FullScreenMobileAd> {
public:
    virtual ~FullScreenMobileAd() = default;
    FullScreenMobileAd(const FullScreenMobileAd&) = delete;
    FullScreenMobileAd& operator=(const FullScreenMobileAd&) = delete;

    void loadAd(const AdRequest& request);
    bool isLoaded() const { return loaded_; }
    void show();
    void destroy();
    bool isShowing() const { return showing_; }
    const std::string& adUnitId() const { return adUnitId_; }
    const AdRequest& lastRequest() const { return lastRequest_; }

    engine::Event<> onAdLoaded;
    engine::Event<const AdError&> onAdFailedToLoad;
    engine::Event<> onAdOpening;
    engine::Event<> onAdClosed;
    engine::Event<const AdError&> onAdFailedToShow;

protected:
    FullScreenMobileAd(std::string kind, std::string adUnitId);
    // Reports after the ad was on screen, before closed.
    virtual void ended(bool watched) { (void)watched; }

    std::string kind_;
    std::string adUnitId_;

private:
    AdRequest lastRequest_;
    bool loading_ = false;
    bool loaded_ = false;
    bool showing_ = false;
    bool destroyed_ = false;
};

class InterstitialAd : public FullScreenMobileAd {
public:
    explicit InterstitialAd(std::string adUnitId);
};

class RewardedAd : public FullScreenMobileAd {
public:
    explicit RewardedAd(std::string adUnitId);
    engine::Event<const Reward&> onUserEarnedReward;

protected:
    void ended(bool watched) override;
};

}  // namespace platform

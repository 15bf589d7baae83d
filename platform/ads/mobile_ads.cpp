/*
 * Simulates an ad SDK with banners and full-screen ads. Loads take their fill and delay from the
 * simulation config and finish in a timer on the main thread, which updates the ad's flags and
 * then raises the event on a short-lived SDK thread while the main thread waits. Event handlers
 * therefore run off the main thread and use runOnMainThread() to get back to it. A full-screen ad
 * goes through load, show and close, and needs a new load before the next show.
 */
#include "platform/ads/mobile_ads.h"

#include "engine/core/context.h"
#include "engine/core/main_thread.h"
#include "platform/ads/ad_overlay.h"
#include "platform/ads/ads_simulation.h"
#include "platform/ads/full_screen_ad.h"

namespace platform {
namespace {

struct MobileState {
    RequestConfiguration configuration;
    int initializeCount = 0;
};

MobileState& state() {
    return engine::Context::current().state<MobileState>();
}

const char* tagName(TagForChildDirectedTreatment t) {
    switch (t) {
        case TagForChildDirectedTreatment::Unspecified:
            return "unspecified";
        case TagForChildDirectedTreatment::True:
            return "true";
        case TagForChildDirectedTreatment::False:
            return "false";
    }
    return "?";
}

// Gives text such as "child-directed true, a=1, b=2" for the load lines of the log.
std::string describe(const AdRequest& r) {
    std::string s =
        std::string("child-directed ") + (r.tagForChildDirectedTreatment ? "true" : "false");
    for (const auto& [k, v] : r.extras) {
        s += ", " + k + "=" + v;
    }
    return s;
}

void log(const std::string& text) {
    AdsSimulation::log("mobile-ads: " + text);
}

const AdError kNoFill{3, "No fill."};
const AdError kShowFailed{1, "Internal error."};

}  // namespace

void MobileAds::setRequestConfiguration(const RequestConfiguration& configuration) {
    state().configuration = configuration;
    log(std::string("set request configuration (child-directed ") +
        tagName(configuration.tagForChildDirectedTreatment) + ")");
}

const RequestConfiguration& MobileAds::requestConfiguration() {
    return state().configuration;
}

// `done` runs on an SDK thread after the configured delay and may be empty. The count goes up with
// the call, not with the completion.
void MobileAds::initialize(std::function<void(const InitializationStatus&)> done) {
    ++state().initializeCount;
    log("initialize");
    AdsSimulation& sim = AdsSimulation::instance();
    sim.afterOnSdkThread(sim.config().initDelay, [done = std::move(done)] {
        log("initialization complete");
        if (done) {
            done(InitializationStatus{});
        }
    });
}

void MobileAds::runOnMainThread(std::function<void()> task) {
    log("run on main thread");
    engine::MainThread::post(std::move(task));
}

int MobileAds::initializeCount() {
    return state().initializeCount;
}

// Only the request configuration and the count go back; timers already started belong to
// AdsSimulation and are dropped by its configure().
void MobileAds::reset() {
    state() = MobileState{};
}

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {
    log("create banner view " + adUnitId_ + " " + std::to_string(size.width) + "x" +
        std::to_string(size.height) + (position == AdPosition::Top ? " top" : " bottom"));
}

// Covers a view that is released without destroy(), whose banner would otherwise stay on screen.
BannerView::~BannerView() {
    AdOverlay::remove(overlay_);
}

void BannerView::loadAd(const AdRequest& request) {
    lastRequest_ = request;
    log("load banner " + adUnitId_ + " (" + describe(request) + ")");
    const AdBehaviour& b = AdsSimulation::instance().config().mobile(adUnitId_);
    // A pending load does not keep the view alive. The view has to be owned by a shared_ptr, since
    // otherwise the lock below fails and the load ends without an event.
    std::weak_ptr<BannerView> weak = weak_from_this();
    // Copied because `b` refers into the config, which may be replaced before the timer runs.
    const bool fill = b.fill;
    AdsSimulation::instance().after(b.loadDelay, [weak, fill] {
        auto self = weak.lock();
        if (!self || self->destroyed_) {
            return;
        }
        // Without fill the method returns before touching the overlay, so a banner from an earlier
        // load stays up.
        if (!fill) {
            log("banner " + self->adUnitId_ + " failed to load: " + kNoFill.message);
            AdsSimulation::onSdkThread([&] { self->onAdFailedToLoad.raise(kNoFill); });
            return;
        }
        // A repeated load replaces the old banner; without this the earlier canvas would remain
        // with nothing referring to it.
        AdOverlay::remove(self->overlay_);
        // The handler lives in the overlay that the view owns, so it holds the view weakly. A
        // strong pointer would keep the view alive for as long as its banner stands.
        self->overlay_ = AdOverlay::banner("Ad " + self->adUnitId_, [weak] {
            if (auto s = weak.lock()) {
                s->tap();
            }
        });
        log("banner " + self->adUnitId_ + " loaded");
        AdsSimulation::onSdkThread([&] { self->onAdLoaded.raise(); });
    });
}

void BannerView::tap() {
    if (destroyed_ || !overlay_) {
        return;
    }
    log("banner " + adUnitId_ + " opening");
    AdsSimulation::onSdkThread([this] { onAdOpening.raise(); });
}

// The flag makes a load still in its delay end silently, so no banner appears after this.
void BannerView::destroy() {
    log("destroy banner view " + adUnitId_);
    destroyed_ = true;
    AdOverlay::remove(overlay_);
}

FullScreenMobileAd::FullScreenMobileAd(std::string kind, std::string adUnitId)
    : kind_(std::move(kind)), adUnitId_(std::move(adUnitId)) {
    log("create " + kind_ + " " + adUnitId_);
}

// At most one load is under way. A call during it is logged and recorded as the last request but
// starts nothing, and a destroyed ad does not load again.
void FullScreenMobileAd::loadAd(const AdRequest& request) {
    lastRequest_ = request;
    log("load " + kind_ + " " + adUnitId_ + " (" + describe(request) + ")");
    if (loading_ || destroyed_) {
        return;
    }
    loading_ = true;
    const AdBehaviour& b = AdsSimulation::instance().config().mobile(adUnitId_);
    const bool fill = b.fill;
    // The SDK keeps an ad it is loading alive, as a real one does.
    auto self = shared_from_this();
    AdsSimulation::instance().after(b.loadDelay, [self, fill] {
        // Cleared on every path, before the destroyed and fill checks, so a load without fill can
        // be tried again.
        self->loading_ = false;
        if (self->destroyed_) {
            return;
        }
        // loaded_ is left alone here, so an ad from an earlier load can still be shown after a
        // later one finds no fill.
        if (!fill) {
            log(self->kind_ + " " + self->adUnitId_ + " failed to load: " + kNoFill.message);
            AdsSimulation::onSdkThread([&] { self->onAdFailedToLoad.raise(kNoFill); });
            return;
        }
        self->loaded_ = true;
        log(self->kind_ + " " + self->adUnitId_ + " loaded");
        AdsSimulation::onSdkThread([&] { self->onAdLoaded.raise(); });
    });
}

void FullScreenMobileAd::show() {
    log("show " + kind_ + " " + adUnitId_);
    // Does nothing but log when no ad is ready, one is already playing, or the ad was destroyed;
    // no event is raised.
    if (!loaded_ || showing_ || destroyed_) {
        return;
    }
    // Each successful load pays for one show, and a show that fails uses it up as well.
    loaded_ = false;
    // A copy, not a reference: the onAdOpening handlers run before the behaviour is used for
    // playing, and a config change in between would leave a reference dangling.
    const AdBehaviour b = AdsSimulation::instance().config().mobile(adUnitId_);
    auto self = shared_from_this();
    if (b.showFails) {
        // Sent through a timer even with no delay, so show() has returned before the failure
        // handlers run.
        AdsSimulation::instance().after(0.0, [self] {
            log(self->kind_ + " " + self->adUnitId_ + " failed to show");
            AdsSimulation::onSdkThread([&] { self->onAdFailedToShow.raise(kShowFailed); });
        });
        return;
    }
    showing_ = true;
    log(kind_ + " " + adUnitId_ + " opening");
    AdsSimulation::onSdkThread([&] { onAdOpening.raise(); });
    // Holding `self` keeps the ad alive until it ends, even if the game lets go of it while it
    // plays.
    playFullScreenAd("Ad " + adUnitId_, b, [self](AdOutcome outcome) {
        self->showing_ = false;
        if (self->destroyed_) {
            return;
        }
        // Comes before onAdClosed, so a reward reaches the game before the close does. An ad
        // destroyed while playing gives neither.
        self->ended(outcome == AdOutcome::Watched);
        log(self->kind_ + " " + self->adUnitId_ + " closed");
        AdsSimulation::onSdkThread([&] { self->onAdClosed.raise(); });
    });
}

// An ad already playing is not taken down here; it runs to its end and then raises no more events.
void FullScreenMobileAd::destroy() {
    log("destroy " + kind_ + " " + adUnitId_);
    destroyed_ = true;
    loaded_ = false;
}

InterstitialAd::InterstitialAd(std::string adUnitId)
    : FullScreenMobileAd("interstitial", std::move(adUnitId)) {}

RewardedAd::RewardedAd(std::string adUnitId)
    : FullScreenMobileAd("rewarded ad", std::move(adUnitId)) {}

// Skipping or closing early earns nothing; only an ad watched to its end raises the reward.
void RewardedAd::ended(bool watched) {
    if (!watched) {
        return;
    }
    const AdsSimConfig& c = AdsSimulation::instance().config();
    // The reward is a copy, so handlers do not depend on the config staying as it is. The amount
    // becomes a double for them, while the log prints the integer, 10 rather than 10.000000.
    const Reward reward{c.rewardType, static_cast<double>(c.rewardAmount)};
    log("rewarded ad " + adUnitId_ + " user earned reward " + reward.type + " " +
        std::to_string(c.rewardAmount));
    AdsSimulation::onSdkThread([&] { onUserEarnedReward.raise(reward); });
}

}  // namespace platform

/*
 * Drives the simulated ad networks through an engine run frame by frame and checks what they
 * report, in which order and on which thread. The fixture resets the simulation to a
 * configuration, and the tests then let time pass by running frames at a fixed 1/60 s, so delays
 * are exact and need no real waiting. Mobile ads report off the main thread, which the tests
 * check, while the result callback of a video ad arrives on it. Further tests cover the parsing of
 * the configuration, listeners and objects that go away early, and the repeatability of a whole
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "platform/ads/ad_overlay.h"
#include "platform/ads/ads_sdks.h"
#include "platform/ads/cached_interstitial.h"
#include "platform/ads/mobile_ads.h"
#include "platform/ads/video_ads.h"

namespace {

using namespace platform;

// A fresh engine, headless, with the ad networks reset to `config`.
class AdsSdkTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the engine exists and `config` holds
    // its defaults. Clearing the captured log keeps a search of it from finding lines of an
    // earlier test.
    AdsSdkTest() {
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::Application::setPlatform(engine::RuntimePlatform::Headless);
        resetAdSdks(config);
    }
    ~AdsSdkTest() override { engine::Log::setStderrEnabled(true); }
    // Stores the configuration as well as applying it, so that waits computed from `config` match
    // the simulation that is running.
    void use(AdsSimConfig c) {
        config = std::move(c);
        resetAdSdks(config);
    }
    // Rounds to the nearest whole number of frames: 0.9 s is 54 frames and 0.05 s is 3. A zero or
    // negative time runs none.
    void seconds(double s) {
        const int n = static_cast<int>(s * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            eng.frame(1.0 / 60.0);
        }
    }
    // Tells only whether an object of that name exists: two of them would still give 1.
    static int overlays(const char* name) {
        return engine::GameObject::find(name) != nullptr ? 1 : 0;
    }

    AdsSimConfig config;
    engine::Engine eng;
};

// Reports of a mobile ad as they arrived, with whether each came off the main thread.
struct Recorder {
    std::vector<std::string> events;
    bool allOffMainThread = true;
    // The handlers capture this recorder, so their subscriptions are held here and go when it
    // goes.
    std::vector<engine::Subscription> heard;
    // A single report on the main thread turns the flag false for good. With no reports it stays
    // true, so tests check the events as well.
    void add(const std::string& e) {
        events.push_back(e);
        allOffMainThread = allOffMainThread && !engine::MainThread::isMainThread();
    }
    // Hooks up what every full-screen ad reports. The reward is particular to rewarded ads, and
    // the test that needs it subscribes by itself.
    void attach(FullScreenMobileAd& ad) {
        heard.push_back(ad.onAdLoaded.subscribe([this] { add("loaded"); }));
        heard.push_back(ad.onAdFailedToLoad.subscribe([this](const AdError&) { add("failed"); }));
        heard.push_back(ad.onAdOpening.subscribe([this] { add("opening"); }));
        heard.push_back(ad.onAdClosed.subscribe([this] { add("closed"); }));
        heard.push_back(
            ad.onAdFailedToShow.subscribe([this](const AdError&) { add("show failed"); }));
    }
};

TEST(AdsSimConfigTest, ReadsTheShippedDefaultsAndNamesTheFieldOfABadValue) {
    AdsSimConfig c;
    std::string error;
    ASSERT_TRUE(parseAdsSimConfig(
        R"({"initDelay": 0.25, "videoAds": {"default": {"loadDelay": 1}, "placements":
            {"x": {"fill": false}}}, "mobileAds": {"rewardAmount": 7}})",
        "f.json", c, &error))
        << error;
    EXPECT_DOUBLE_EQ(c.initDelay, 0.25);
    EXPECT_FALSE(c.video("x").fill);
    EXPECT_DOUBLE_EQ(c.video("x").loadDelay, 1.0);  // inherits the section's default
    // "y" has no entry of its own, and the section's default doesn't mention fill, so the built-in
    // value stands.
    EXPECT_TRUE(c.video("y").fill);
    EXPECT_EQ(c.rewardAmount, 7);

    const struct {
        const char* text;
        const char* field;
    } bad[] = {
        {R"([1])", "not a JSON object"},
        {R"({"initDelay": "soon"})", "\"initDelay\""},
        {R"({"adSeconds": -1})", "\"adSeconds\""},
        {R"({"mobileAds": {"units": {"u1": {"viewer": "nap"}}}})", "\"mobileAds.units.u1.viewer\""},
        {R"({"cachedInterstitial": {"default": {"fill": 1}}})",
         "\"cachedInterstitial.default.fill\""},
        {R"({"videoAds": {"defaultPlacement": 3}})", "\"videoAds.defaultPlacement\""},
    };
    for (const auto& b : bad) {
        // Starts from a value that none of the texts contain, so a parser that wrote to the output
        // before failing would be noticed.
        AdsSimConfig kept;
        kept.initDelay = 9.0;
        // Emptied each round, so that a message left by the previous text can't satisfy the checks
        // below.
        error.clear();
        EXPECT_FALSE(parseAdsSimConfig(b.text, "sim.json", kept, &error)) << b.text;
        EXPECT_NE(error.find("sim.json"), std::string::npos) << error;
        EXPECT_NE(error.find(b.field), std::string::npos) << error;
        EXPECT_DOUBLE_EQ(kept.initDelay, 9.0) << "a bad file changes nothing";
    }
    // Nesting this deep would overflow the stack when a value is printed.
    const std::string deep =
        R"({"mobileAds": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The brackets are balanced, so it is the depth that has to be refused here, not a syntax
    // error.
    EXPECT_FALSE(parseAdsSimConfig(deep, "sim.json", c, &error));
    EXPECT_NE(error.find("sim.json: nested deeper than"), std::string::npos) << error;
}

TEST_F(AdsSdkTest, StartCompletesOffTheMainThreadForEveryRequest) {
    std::vector<bool> offMain;
    for (int i = 0; i < 2; ++i) {
        MobileAds::initialize([&](const InitializationStatus&) {
            offMain.push_back(!engine::MainThread::isMainThread());
        });
    }
    // Stops 0.1 s short of the start; the next 0.2 s pass it by as much. Together the two checks
    // pin down the delay, and both requests must be answered.
    seconds(config.initDelay - 0.1);
    EXPECT_TRUE(offMain.empty());
    seconds(0.2);
    EXPECT_EQ(offMain, (std::vector<bool>{true, true}));
    EXPECT_TRUE(engine::Log::contains("[engine] mobile-ads: initialization complete"));
}

TEST_F(AdsSdkTest, RewardedAdReportsEachViewerOutcome) {
    const struct {
        bool fill;
        AdViewer viewer;
        bool showFails;
        std::vector<std::string> events;
        int rewards;
    } cases[] = {
        {true, AdViewer::WatchToEnd, false, {"loaded", "opening", "reward", "closed"}, 1},
        {true, AdViewer::Skip, false, {"loaded", "opening", "closed"}, 0},
        {true, AdViewer::CloseEarly, false, {"loaded", "opening", "closed"}, 0},
        {true, AdViewer::WatchToEnd, true, {"loaded", "show failed"}, 0},
        {false, AdViewer::WatchToEnd, false, {"failed"}, 0},
    };
    for (const auto& c : cases) {
        AdsSimConfig cfg;
        // In order: whether an ad is found, the load delay in seconds, what the viewer does, and
        // whether showing fails.
        cfg.mobileDefault = {c.fill, 1.0, c.viewer, c.showFails};
        cfg.rewardAmount = 55;
        use(cfg);
        auto ad = std::make_shared<RewardedAd>("unit");
        Recorder rec;
        rec.attach(*ad);
        int rewards = 0;
        const auto earned = ad->onUserEarnedReward.subscribe([&](const Reward& r) {
            rec.add("reward");
            // A wrong amount adds 100, so it can't be mistaken for the single reward that is
            // expected.
            rewards += r.amount == 55 ? 1 : 100;
        });
        ad->loadAd(AdRequest{});
        // The load takes 1.0 s: 54 frames are not enough, and the 12 that follow bring it to 1.1
        // s.
        seconds(0.9);
        EXPECT_FALSE(ad->isLoaded());
        seconds(0.2);
        EXPECT_EQ(ad->isLoaded(), c.fill);
        // Called even when nothing was loaded. In the case without fill this must add no event, as
        // the expected list ends with "failed".
        ad->show();
        const bool onScreen = overlays("Ad Full Screen") == 1;
        EXPECT_EQ(onScreen, c.fill && !c.showFails);
        seconds(config.adSeconds + 0.2);
        EXPECT_EQ(overlays("Ad Full Screen"), 0);
        EXPECT_EQ(rec.events, c.events);
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_TRUE(rec.allOffMainThread);
        EXPECT_FALSE(ad->isLoaded()) << "an ad shows once";
    }
}

TEST_F(AdsSdkTest, InterstitialThatIsDroppedOrDestroyedStaysQuiet) {
    auto ad = std::make_shared<InterstitialAd>("unit");
    Recorder rec;
    rec.attach(*ad);
    ad->loadAd(AdRequest{});
    // Destroyed while the load is still pending, so the 2 s that follow cover the time when a
    // report would otherwise arrive.
    ad->destroy();
    seconds(2.0);
    EXPECT_TRUE(rec.events.empty());
    ad->show();
    seconds(0.1);
    EXPECT_EQ(overlays("Ad Full Screen"), 0);
}

TEST_F(AdsSdkTest, BannerShowsOnceLoadedReportsTapsAndLeavesWhenDestroyed) {
    auto banner = std::make_shared<BannerView>("b", AdSize{320, 50}, AdPosition::Top);
    int opened = 0;
    bool offMain = false;
    const auto opening = banner->onAdOpening.subscribe([&] {
        ++opened;
        offMain = !engine::MainThread::isMainThread();
    });
    banner->loadAd(AdRequest{false, {{"npa", "1"}}});
    EXPECT_FALSE(banner->isShown());
    seconds(config.mobileDefault.loadDelay + 0.1);
    ASSERT_TRUE(banner->isShown());
    engine::GameObject* view = engine::GameObject::find("/Ad Banner/Banner");
    ASSERT_NE(view, nullptr);
    view->getComponent<engine::Button>()->click();
    // Read straight after the click with no frame in between, so the report must be complete when
    // click() returns, although it comes on another thread.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(offMain);
    banner->destroy();
    seconds(0.05);
    EXPECT_EQ(overlays("Ad Banner"), 0);
}

TEST_F(AdsSdkTest, VideoListenerSeesReadyStartAndFinishForEveryPlacement) {
    struct Listener : VideoAdsListener {
        std::vector<std::string> seen;
        void onReady(const std::string& p) override { seen.push_back("ready " + p); }
        void onError(const std::string& m) override { seen.push_back("error " + m); }
        void onStart(const std::string& p) override { seen.push_back("start " + p); }
        void onFinish(const std::string& p, ShowResult r) override {
            seen.push_back("finish " + p + " " + showResultName(r));
        }
    };
    AdsSimConfig cfg;
    cfg.videoPlacements["a"] = {true, 1.0, AdViewer::WatchToEnd, false};
    cfg.videoPlacements["b"] = {true, 1.0, AdViewer::Skip, false};
    cfg.videoPlacements["none"] = {false, 1.0, AdViewer::WatchToEnd, false};
    cfg.videoDefaultPlacement = "a";
    use(cfg);
    Listener l;
    VideoAds::addListener(&l);
    VideoAds::show("a");  // before the start: fails
    VideoAds::initialize("game", true);
    seconds(0.1);
    // A show that can't start still ends with a finish report, so a caller waiting for the end
    // isn't left hanging.
    EXPECT_EQ(l.seen, (std::vector<std::string>{"error not initialized", "finish a Failed"}));
    l.seen.clear();
    // Covers the start and, after it, the placements' load delay of 1.0 s.
    seconds(cfg.initDelay + 1.1);
    EXPECT_TRUE(VideoAds::isInitialized());
    EXPECT_TRUE(VideoAds::isReady("a"));
    // Without a name the question is about the default placement, which is "a" here.
    EXPECT_TRUE(VideoAds::isReady());
    EXPECT_FALSE(VideoAds::isReady("none"));
    EXPECT_EQ(l.seen,
              (std::vector<std::string>{"ready a", "ready b", "error No fill for placement none"}));
    l.seen.clear();
    int callbacks = 0;
    VideoAds::show("b", [&](ShowResult r) {
        EXPECT_EQ(r, ShowResult::Skipped);
        EXPECT_TRUE(engine::MainThread::isMainThread());
        ++callbacks;
    });
    EXPECT_FALSE(VideoAds::isReady("b")) << "a shown placement is used up";
    // Begun while "b" is still showing. The two run side by side, which is why both starts come
    // before both finishes in the expected list.
    VideoAds::show("a");
    seconds(cfg.adSeconds + 0.1);
    EXPECT_EQ(callbacks, 1);
    std::vector<std::string> shows;
    for (const auto& s : l.seen) {
        // Searching backwards from position 0 makes rfind a test for a prefix. Ready and error
        // reports are left out, since placements load again around a show.
        if (s.rfind("start", 0) == 0 || s.rfind("finish", 0) == 0) {
            shows.push_back(s);
        }
    }
    EXPECT_EQ(shows, (std::vector<std::string>{"start b", "start a", "finish b Skipped",
                                               "finish a Finished"}));
    seconds(1.1);
    EXPECT_TRUE(VideoAds::isReady("a")) << "placements load again after a show";
    // The listener is a local object registered by its address, so it has to be taken off the list
    // before it goes out of scope.
    VideoAds::removeListener(&l);
    EXPECT_EQ(VideoAds::listenerCount(), 0u);
}

TEST_F(AdsSdkTest, LoadAndShowListenersGetLoadShowAndFailureReports) {
    struct Both : VideoAdsLoadListener, VideoAdsShowListener {
        std::vector<std::string> seen;
        void onAdLoaded(const std::string& p) override { seen.push_back("loaded " + p); }
        void onFailedToLoad(const std::string& p, LoadError e, const std::string&) override {
            seen.push_back("load failed " + p + " " + loadErrorName(e));
        }
        void onShowFailure(const std::string& p, ShowError e, const std::string&) override {
            seen.push_back("show failed " + p + " " + showErrorName(e));
        }
        void onShowStart(const std::string& p) override { seen.push_back("show start " + p); }
        void onShowClick(const std::string&) override {}
        void onShowComplete(const std::string& p, ShowCompletionState s) override {
            seen.push_back("complete " + p + (s == ShowCompletionState::Completed ? " C" : " S"));
        }
    };
    AdsSimConfig cfg;
    cfg.videoPlacements["p"] = {true, 1.0, AdViewer::WatchToEnd, false};
    cfg.videoPlacements["empty"] = {false, 1.0, AdViewer::WatchToEnd, false};
    cfg.videoPlacements["broken"] = {true, 1.0, AdViewer::WatchToEnd, true};
    use(cfg);
    Both b;
    VideoAds::load("p", &b);  // before the start: waits for it
    VideoAds::initialize("game", false);
    VideoAds::load("empty", &b);
    seconds(cfg.initDelay + 1.1);
    // The order is part of the check: "p" was asked for first, yet its report comes after the
    // failure of "empty".
    EXPECT_EQ(b.seen, (std::vector<std::string>{"load failed empty NO_FILL", "loaded p"}));
    b.seen.clear();
    // show() can also be given a callback; the cast states that the listener form is meant.
    VideoAds::show("empty", static_cast<VideoAdsShowListener*>(&b));
    VideoAds::show("broken", static_cast<VideoAdsShowListener*>(&b));
    VideoAds::show("p", static_cast<VideoAdsShowListener*>(&b));
    seconds(cfg.adSeconds + 0.1);
    // "empty" never loaded and is not ready, while "broken" loaded well and fails only when it is
    // played. Neither reports a start or a completion.
    EXPECT_EQ(b.seen, (std::vector<std::string>{"show failed empty NOT_READY",
                                                "show failed broken VIDEO_PLAYER_ERROR",
                                                "show start p", "complete p C"}));
    // A listener destroyed while its load is pending is never called.
    auto gone = std::make_unique<Both>();
    VideoAds::load("p", gone.get());
    gone.reset();
    // Runs past the load delay, so the moment of the report falls after the listener has been
    // freed.
    seconds(1.1);
}

TEST_F(AdsSdkTest, CachedInterstitialIsThereOnlyAfterItsDelayAndWithFill) {
    AdsSimConfig cfg;
    cfg.cachedLocations["dry"] = {false, 0.5, AdViewer::WatchToEnd, false};
    use(cfg);
    CachedInterstitial::cacheInterstitial("Default");
    CachedInterstitial::cacheInterstitial("dry");
    EXPECT_FALSE(CachedInterstitial::hasInterstitial("Default"));
    seconds(cfg.cachedDefault.loadDelay + 0.1);
    EXPECT_TRUE(CachedInterstitial::hasInterstitial("Default"));
    // False both while loading and afterwards, since this location has no fill.
    EXPECT_FALSE(CachedInterstitial::hasInterstitial("dry"));
    CachedInterstitial::showInterstitial("Default");
    EXPECT_EQ(overlays("Ad Full Screen"), 1);
    EXPECT_FALSE(CachedInterstitial::hasInterstitial("Default"));
    seconds(cfg.adSeconds + 0.1);
    EXPECT_EQ(overlays("Ad Full Screen"), 0);
    EXPECT_EQ(CachedInterstitial::shown("Default"), 1);
}

TEST_F(AdsSdkTest, WorkStillRunsAfterTheMainThreadQueueWasCleared) {
    int ran = 0;
    AdsSimulation::instance().after(0.5, [&] { ++ran; });
    // Falls between two pieces of scheduled work: the first was already waiting and the second is
    // added later. Both must still run, hence the count of 2.
    engine::MainThread::clear();  // as a test or a scene reset may do
    seconds(0.1);
    AdsSimulation::instance().after(0.5, [&] { ++ran; });
    seconds(1.0);
    EXPECT_EQ(ran, 2);
}

TEST_F(AdsSdkTest, SameCallsGiveTheSameReportsOnTheSameFrames) {
    // Each run resets the clock, the log's frame number, the networks and the captured log, so
    // nothing carries over from the first run to the second.
    auto runOnce = [&] {
        engine::Time::reset();
        engine::Log::setFrame(engine::Time::frameCount());
        use(AdsSimConfig{});
        engine::Log::clearCapture();
        const int64_t start = engine::Time::frameCount();
        auto ad = std::make_shared<RewardedAd>("u");
        std::weak_ptr<RewardedAd> weak = ad;
        // The ad holds this handler, so capturing the ad itself would keep it alive for ever; a
        // weak pointer avoids the cycle. The report comes off the main thread, so the show is
        // passed on to the main one.
        ad->onAdLoaded.subscribeForever([weak] {
            MobileAds::runOnMainThread([weak] {
                if (auto a = weak.lock()) {
                    a->show();
                }
            });
        });
        ad->loadAd(AdRequest{});
        seconds(6.0);
        std::vector<std::string> lines;
        for (const auto& e : engine::Log::entries()) {
            // Frames are counted from the start of the run, so that equal timing gives equal text.
            lines.push_back(std::to_string(e.frame - start) + " " + e.text);
        }
        return lines;
    };
    const auto first = runOnce();
    ASSERT_FALSE(first.empty());
    // The last line must be the closing of the ad. This proves that 6 s were enough for the whole
    // sequence, so the comparison below covers all of it.
    EXPECT_NE(first.back().find("mobile-ads: rewarded ad u closed"), std::string::npos);
    EXPECT_EQ(runOnce(), first);
}

}  // namespace

/*
 * Plays simulated ads through the rewarded components and checks what each one grants, shows and
 * logs. A test first sets how the simulated networks behave, then builds the components and runs
 * frames until the SDKs have started and loaded. It then clicks or calls a show method, runs
 * frames for the length of the ad, and reads the cash from the "TotalEarning" setting and the
 * state of the garage panels. The behaviour has to be set before the components are made, because
 * setting it resets the ad networks.
 */
#include <string>
#include <vector>

#include "ads/admob.h"
#include "ads/admob_reward_ad.h"
#include "ads/ads_manager.h"
#include "ads/calling_ads.h"
#include "ads/orvana_ads_example.h"
#include "ads/rewarded_ads_button.h"
#include "ads/rewarded_video_offer.h"
#include "ads/video.h"
#include "ads_test_support.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/screens/vehicle_selection.h"
#include "platform/ads/ads_simulation.h"
#include "platform/ads/video_ads.h"

namespace {

using platform::AdBehaviour;
using platform::AdViewer;

// A garage with its two reward panels, and the rewarded components under test.
class RewardedFlowTest : public AdsFixture {
protected:
    // The base set-up runs first because it creates the engine that these objects live in. Both
    // panels start inactive, so a panel found active later was opened by the flow under test.
    void SetUp() override {
        AdsFixture::SetUp();
        garage = make<game::VehicleSelection>("GarageScript");
        success = engine::GameObject::create("RewardedSuccess");
        failed = engine::GameObject::create("RewardedFailed");
        success->setActive(false);
        failed->setActive(false);
        garage->RewardedSuccess = success;
        garage->RewardedFailed = failed;
    }
    // Every placement, mobile unit and video, behaves as `b`.
    void everyAd(AdBehaviour b) {
        // Starting from a default config returns delays and ad length to their defaults, so
        // nothing carries over from an earlier case. The reward amount of 77 differs from the 400
        // that the game grants, so cash taken from the network's amount would show up as 77.
        platform::AdsSimConfig c;
        c.mobileDefault = b;
        c.videoDefault = b;
        c.rewardAmount = 77;
        use(c);
    }
    // A key that was never written reads as 0, so "nothing granted" holds whether or not a test
    // stored a zero first.
    int cash() const { return engine::Settings::getInt("TotalEarning", 0); }
    engine::Button* button(const std::string& name) {
        return engine::GameObject::create(name)->addComponent<engine::Button>();
    }
    // The text sits on a child object, where the tests find it again with getComponentInChildren.
    engine::Button* labelledButton(const std::string& name, const std::string& text) {
        engine::Button* b = button(name);
        engine::GameObject* label = engine::GameObject::create("Label");
        label->transform().setParent(&b->transform());
        label->addComponent<engine::Text>()->text = text;
        return b;
    }
    // Past the SDK start and the first load of every placement.
    void settle() { seconds(sim.initDelay + sim.videoDefault.loadDelay + 0.2); }
    // Call this right after a show. The extra 0.2 s is 12 frames at 60 per second, which leaves
    // room for the result to arrive and the grant to be made.
    void watch() { seconds(sim.adSeconds + 0.2); }

    // The engine owns these objects and the pointers only refer to them. The panels are separate
    // objects from the garage, so they stay usable after a test destroys the garage.
    game::VehicleSelection* garage = nullptr;
    engine::GameObject* success = nullptr;
    engine::GameObject* failed = nullptr;
};

// Three viewers of a filled ad and one unfilled ad go through the same steps. Only watching to the
// end pays, and it pays 400 although the network reports 77.
TEST_F(RewardedFlowTest, MobileRewardGrantsExactly400WhateverTheAmountOnlyWhenWatched) {
    const struct {
        bool fill;
        AdViewer viewer;
        int cash;
        bool success;
    } cases[] = {
        {true, AdViewer::WatchToEnd, 400, true},
        {true, AdViewer::CloseEarly, 0, false},
        {true, AdViewer::Skip, 0, false},
        {false, AdViewer::WatchToEnd, 0, false},
    };
    for (const auto& c : cases) {
        // Unfilled rows add 10 to the viewer's number, so a failure message tells the two
        // WatchToEnd rows apart.
        SCOPED_TRACE(static_cast<int>(c.viewer) + (c.fill ? 0 : 10));
        everyAd({c.fill, 1.0, c.viewer, false});
        engine::Settings::setInt("TotalEarning", 0);
        // The panel is shared by all cases, so the one opened by the first row must be closed
        // before the next.
        success->setActive(false);
        auto* admob = make<ads::Admob>("Ads");
        auto* flow = make<ads::AdmobRewardAd>("Reward");
        flow->admob = admob;
        flow->uiWatchAdButton = labelledButton("WatchVideo", "FREE");
        // Both handlers below add to this count when they run on another thread. Zero at the end
        // means the ad callbacks were brought to the main thread before they reached the game.
        int offMainThread = 0;
        int watchedEvents = 0;
        admob->OnRewardAdWatched += [&](const platform::Reward& r) {
            EXPECT_EQ(r.amount, 77);
            ++watchedEvents;
            offMainThread += engine::MainThread::isMainThread() ? 0 : 1;
        };
        admob->OnRewardAdLoaded +=
            [&] { offMainThread += engine::MainThread::isMainThread() ? 0 : 1; };
        // The ad's load delay is 1.0 s, and 0.2 s is left over for the callback to reach the
        // button.
        seconds(sim.initDelay + 1.2);
        EXPECT_EQ(flow->uiWatchAdButton->interactable(), c.fill);
        flow->uiWatchAdButton->click();
        EXPECT_FALSE(flow->uiWatchAdButton->interactable());
        watch();
        EXPECT_EQ(cash(), c.cash);
        EXPECT_EQ(success->activeSelf(), c.success);
        // 400 / 400 expects one event and 0 / 400 expects none, so the event must fire exactly as
        // often as the grant.
        EXPECT_EQ(watchedEvents, c.cash / 400);
        EXPECT_EQ(offMainThread, 0);
        // Watched or not, the spent ad is followed by the next one.
        seconds(1.2);
        EXPECT_EQ(flow->uiWatchAdButton->interactable(), c.fill);
        // The handlers hold references to this pass's counters, so their owner has to go before
        // the counters leave scope. It also keeps the old pair from running during the next case.
        engine::destroyImmediate(&admob->gameObject());
        engine::destroyImmediate(&flow->gameObject());
    }
}

// Runs on the default simulation, without everyAd, so the waits use the mobile load delay from the
// config.
TEST_F(RewardedFlowTest, EachShowIsANewRewardedAdAndTheCashShowsNextFrame) {
    auto* admob = make<ads::Admob>("Ads");
    auto* flow = make<ads::AdmobRewardAd>("Reward");
    flow->admob = admob;
    flow->uiWatchAdButton = button("WatchVideo");
    seconds(sim.initDelay + sim.mobileDefault.loadDelay + 0.2);
    for (int i = 1; i <= 2; ++i) {
        // The ad held before the click is compared with the one held after watching; a component
        // that showed the same ad again would fail there.
        const auto shown = admob->AdReward;
        ASSERT_TRUE(shown && shown->isLoaded());
        flow->uiWatchAdButton->click();
        watch();
        EXPECT_EQ(cash(), 400 * i);
        EXPECT_NE(admob->AdReward, shown);
        // The replacement needs its own load time, or the isLoaded check at the top of the second
        // pass would fail.
        seconds(sim.mobileDefault.loadDelay + 0.1);
    }
    // Two ads were shown and further ones loaded, yet the mobile SDK was started just once.
    EXPECT_EQ(platform::MobileAds::initializeCount(), 1);
}

// Both garage buttons: "No video right now", dimmed and dead while nothing is ready, and back
// by themselves once the SDK has a video again, after a no-fill and after a skip.
TEST_F(RewardedFlowTest, GarageVideoButtonsWaitForAVideoAndComeBackByThemselves) {
    // Starts with nothing to show. The Skip viewer matters later, once ads fill: the videos then
    // play but must not pay.
    everyAd({false, 1.0, AdViewer::Skip, false});
    auto* admob = make<ads::Admob>("Ads");
    auto* freeOffer = make<ads::AdmobRewardAd>("Reward");
    freeOffer->admob = admob;
    freeOffer->uiWatchAdButton = labelledButton("WatchVideo", "FREE $400");
    auto* player = make<ads::Video>("Video");
    engine::Button* video = labelledButton("WatchVideoOffer", "VIDEO $400");
    video->onClick.subscribe([player] { player->ShowRewardedAd(); });
    // The offer component goes on the button's own object and is handed no reference to it or to
    // the label.
    video->gameObject().addComponent<ads::RewardedVideoOffer>();
    engine::Text* freeLabel =
        freeOffer->uiWatchAdButton->gameObject().getComponentInChildren<engine::Text>();
    engine::Text* videoLabel = video->gameObject().getComponentInChildren<engine::Text>();
    // Read before any frame runs, so it is the undimmed value. It serves for both labels because
    // the same helper makes them.
    const float labelAlpha = freeLabel->color.a;
    // Checks both buttons at once: interactable with their own text and full alpha when ready, or
    // dead with the replacement text and a lower alpha when not.
    const auto looks = [&](bool ready) {
        EXPECT_EQ(freeOffer->uiWatchAdButton->interactable(), ready);
        EXPECT_EQ(video->interactable(), ready);
        EXPECT_EQ(freeLabel->text, ready ? "FREE $400" : "No video right now");
        EXPECT_EQ(videoLabel->text, ready ? "VIDEO $400" : "No video right now");
        EXPECT_EQ(freeLabel->color.a < labelAlpha, !ready);
        EXPECT_EQ(videoLabel->color.a < labelAlpha, !ready);
    };
    seconds(sim.initDelay + 2.0);
    looks(false);

    // The networks fill again: no reload of the scene is needed.
    platform::AdsSimConfig filled = sim;
    // Only the fill changes; the copy keeps the delays that the waits rely on. Calling use() here
    // would reset the networks under components that are already running, so the live simulation
    // is retuned and `sim` is then updated to match.
    filled.mobileDefault.fill = true;
    filled.videoDefault.fill = true;
    platform::AdsSimulation::instance().retune(filled);
    sim = filled;
    // Allows one full retry interval for the next attempt, then 1.0 s of loading and 0.2 s to
    // spare.
    seconds(ads::AdmobRewardAd::kRetrySeconds + 1.2);
    looks(true);

    // No frame runs between the clicks and the check, so both buttons must go dead within the
    // click itself.
    freeOffer->uiWatchAdButton->click();
    video->click();
    looks(false);
    watch();
    EXPECT_EQ(cash(), 0);
    // After the 1.0 s load, the offer may need one more poll interval before it notices the new
    // video.
    seconds(1.2 + ads::RewardedVideoOffer::kPollSeconds);
    looks(true);
}

// Each of the three video flows is run with a watched, an abandoned and an unfilled ad. The failed
// panel belongs to the unfilled case alone: leaving early pays nothing but does not open it.
TEST_F(RewardedFlowTest, VideoAdsFlowsGrantOnFinishedOnlyAndShowTheirNoVideoBranch) {
    const struct {
        const char* flow;
        bool fill;
        AdViewer viewer;
        int cash;
        bool failedPanel;
        std::vector<const char*> logs;
    } cases[] = {
        {"AdsManager", true, AdViewer::WatchToEnd, 400, false, {}},
        {"AdsManager", true, AdViewer::Skip, 0, false, {}},
        {"AdsManager", false, AdViewer::WatchToEnd, 0, true, {}},
        {"Orvana",
         true,
         AdViewer::WatchToEnd,
         400,
         false,
         {"Ads are ready", "video started", "player should be rewarded"}},
        {"Orvana", true, AdViewer::CloseEarly, 0, false, {"video started"}},
        {"Orvana", false, AdViewer::WatchToEnd, 0, true, {"not ready", "error: No fill"}},
        {"Video",
         true,
         AdViewer::WatchToEnd,
         400,
         false,
         {"True", " RewardedAds Loaded", "The ad was successfully shown.", "Level Unlock"}},
        {"Video", true, AdViewer::Skip, 0, false, {"The ad was skipped before reaching the end."}},
        {"Video", false, AdViewer::WatchToEnd, 0, true, {"False", " Rewarded Sprru No Add"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flow) + (c.fill ? " fill " : " no fill ") +
                     std::to_string(static_cast<int>(c.viewer)));
        everyAd({c.fill, 1.0, c.viewer, false});
        engine::Log::clearCapture();
        engine::Settings::setInt("TotalEarning", 0);
        failed->setActive(false);
        engine::GameObject* host = engine::GameObject::create("Flow");
        // The flows have differently named show methods, so each is wrapped here and the steps
        // after it can be the same for all.
        std::function<void()> show;
        if (std::string(c.flow) == "AdsManager") {
            auto* m = host->addComponent<ads::AdsManager>();
            show = [m] { m->ShowRewardedVideo(); };
        } else if (std::string(c.flow) == "Orvana") {
            auto* o = host->addComponent<ads::OrvanaAdsExample>();
            show = [o] { o->PlayRewardedAd(); };
        } else {
            auto* v = host->addComponent<ads::Video>();
            show = [v] { v->ShowRewardedAd(); };
        }
        // The component must already exist at this point, because its start and the first load
        // happen during these frames.
        settle();
        show();
        watch();
        EXPECT_EQ(cash(), c.cash);
        EXPECT_EQ(failed->activeSelf(), c.failedPanel);
        // Checks that each line was logged, not its order or how often it appeared.
        for (const char* line : c.logs) {
            EXPECT_TRUE(engine::Log::contains(line)) << line;
        }
        engine::destroyImmediate(host);
        // A listener left behind would also hear the next case's video and could add a second 400
        // to its cash.
        EXPECT_EQ(platform::VideoAds::listenerCount(), 0u) << "listeners leave at teardown";
    }
}

// The ads fill and load as usual, but the fourth behaviour value is true, so showing them fails.
TEST_F(RewardedFlowTest, FailedShowsLogTheirLinesAndGrantNothing) {
    everyAd({true, 1.0, AdViewer::WatchToEnd, true});
    auto* m = make<ads::AdsManager>("Manager");
    auto* o = make<ads::OrvanaAdsExample>("Orvana");
    auto* v = make<ads::Video>("Video");
    settle();
    // The three shows take different routes: no callback, an empty callback, and the component's
    // own method. None may grant, even with all three components listening.
    platform::VideoAds::show("rewarded");
    platform::VideoAds::show("rewardedVideo", [](platform::ShowResult) {});
    v->ShowRewardedAd();
    frames(2);
    EXPECT_EQ(cash(), 0);
    EXPECT_GE(engine::Log::count("failed"), 1u);
    EXPECT_GE(engine::Log::count("did not finished"), 1u);
    bool errorLine = false;
    for (const auto& e : engine::Log::entries()) {
        // The level is compared as well as the text, so the same line logged as a warning or as
        // information would not count.
        errorLine = errorLine ||
                    (e.level == engine::LogLevel::Error && e.text == "The ad failed to be shown.");
    }
    EXPECT_TRUE(errorLine);
    (void)m;
    (void)o;
}

// A finished video is reported to every listener, and each one that accepts it grants its own 400.
// The cash therefore counts the accepting listeners: 800 means two and 400 means one.
TEST_F(RewardedFlowTest, ListenersThatDoNotComparePlacementsGrantTwice) {
    const struct {
        bool withVideo;
        const char* placement;
        int cash;
    } cases[] = {
        {true, "rewardedVideo", 800},   // Video + AdsManager
        {false, "rewarded", 800},       // AdsManager + OrvanaAdsExample
        {false, "somethingElse", 400},  // only AdsManager grants; Orvana is silent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        everyAd({true, 1.0, AdViewer::WatchToEnd, false});
        engine::Settings::setInt("TotalEarning", 0);
        engine::Log::clearCapture();
        engine::GameObject* host = engine::GameObject::create("Flows");
        host->addComponent<ads::AdsManager>();
        ads::Video* video = nullptr;
        if (c.withVideo) {
            video = host->addComponent<ads::Video>();
        } else {
            host->addComponent<ads::OrvanaAdsExample>();
        }
        settle();
        if (video != nullptr) {
            video->ShowRewardedAd();
        } else {
            // No placement is configured by name. The default behaviour from everyAd serves
            // whatever name is asked for, "somethingElse" included.
            ASSERT_TRUE(platform::VideoAds::isReady(c.placement));
            platform::VideoAds::show(c.placement);
        }
        watch();
        EXPECT_EQ(cash(), c.cash);
        // Neither the reward line nor the unfinished line may appear, which shows that Orvana
        // ignored this placement instead of refusing the reward.
        if (std::string(c.placement) == "somethingElse") {
            EXPECT_FALSE(engine::Log::contains("player should be rewarded"));
            EXPECT_FALSE(engine::Log::contains("did not finished"));
        }
        // Without this, the listeners of one case would still be there in the next and raise its
        // cash above the expected sum.
        engine::destroyImmediate(host);
    }
}

TEST_F(RewardedFlowTest, PressingTheOfferClosesTheDialogueEvenWithNoVideo) {
    everyAd({false, 1.0, AdViewer::WatchToEnd, false});
    auto* v = make<ads::Video>("Offer");
    // The dialogue is found by its name alone; the component gets no reference to it.
    engine::GameObject::create(ads::Video::kOfferDialogue);
    settle();
    v->onPointerDown();
    // The frame lets the dialogue go at the end of the frame instead of within the press itself.
    frames(1);
    EXPECT_TRUE(failed->activeSelf());
    EXPECT_EQ(engine::GameObject::find(ads::Video::kOfferDialogue), nullptr);
}

TEST_F(RewardedFlowTest, ShowAdPlaysTheDefaultPlacementWithoutReward) {
    auto* v = make<ads::Video>("Video");
    // No frame has run yet, so nothing can be loaded and the call takes its "No Add" branch. The
    // same call after settle() takes the other one.
    v->ShowAd();
    EXPECT_TRUE(engine::Log::contains(" orvana No Add"));
    settle();
    v->ShowAd();
    EXPECT_TRUE(engine::Log::contains(" orvana add"));
    watch();
    EXPECT_EQ(cash(), 0);
}

TEST_F(RewardedFlowTest, LoadThenShowButtonAddsAClickHandlerPerLoadAndNeverGrants) {
    // The test starts the video network itself here; the other video flows above run without such
    // a call.
    platform::VideoAds::initialize("game", false);
    auto* b = button("ShowAdButton");
    engine::GameObject* host = engine::GameObject::create("Rewarded");
    // The host stays inactive until the button is assigned, so the component first wakes with its
    // field set. The two checks after activation pass without a frame, so that set-up happens
    // inside setActive.
    host->setActive(false);
    auto* r = host->addComponent<ads::RewardedAdsButton>();
    r->_showAdButton = b;
    host->setActive(true);
    EXPECT_EQ(r->_adUnitId, "Rewarded_Android");
    EXPECT_FALSE(b->interactable());
    auto* facade = make<ads::CallingAds>("Facade");
    facade->obj = r;

    r->LoadAd();
    EXPECT_TRUE(engine::Log::contains("Loading Ad: Rewarded_Android"));
    settle();
    EXPECT_TRUE(engine::Log::contains("Ad Loaded: Rewarded_Android"));
    EXPECT_TRUE(b->interactable());
    EXPECT_EQ(r->clickHandlerCount(), 1u);

    facade->ShowOrvanaRewardedAd();
    EXPECT_FALSE(b->interactable());
    watch();
    EXPECT_TRUE(engine::Log::contains("Orvana Ads Rewarded Ad Completed"));
    // LoadAd is not called again: finishing the ad starts the next load by itself, and that load
    // adds the second click handler.
    seconds(sim.videoDefault.loadDelay + 0.1);
    EXPECT_EQ(r->clickHandlerCount(), 2u);
    EXPECT_TRUE(b->interactable());
    EXPECT_EQ(cash(), 0);

    // Two handlers: one click asks to show twice; the second finds the placement in use.
    const int shows = platform::VideoAds::showCount();
    b->click();
    // Both requests are counted, including the one that is refused because the placement is in
    // use.
    EXPECT_EQ(platform::VideoAds::showCount(), shows + 2);
    frames(2);
    EXPECT_TRUE(engine::Log::contains("Error showing Ad Unit Rewarded_Android: NOT_READY - "));
    watch();
    engine::destroyImmediate(host);
    // The button is on an object of its own and outlives the host, so its handler list can still
    // be read here.
    EXPECT_EQ(b->onClick.size(), 0u) << "teardown removes its handlers";
}

TEST_F(RewardedFlowTest, LoadThenShowLogsLoadFailuresAndStaysOff) {
    everyAd({false, 1.0, AdViewer::WatchToEnd, false});
    // This must come after everyAd, which resets the networks and would undo the start.
    platform::VideoAds::initialize("game", false);
    auto* b = button("ShowAdButton");
    engine::GameObject* host = engine::GameObject::create("Rewarded");
    host->setActive(false);
    auto* r = host->addComponent<ads::RewardedAdsButton>();
    r->_showAdButton = b;
    host->setActive(true);
    r->LoadAd();
    settle();
    // The expected line holds the unit, the error code and the network's message, so all three
    // must reach the log.
    EXPECT_TRUE(
        engine::Log::contains("Error loading Ad Unit Rewarded_Android: NO_FILL - No fill for "
                              "placement Rewarded_Android"));
    EXPECT_FALSE(b->interactable());
}

TEST_F(RewardedFlowTest, NoGarageMeansNoGrantAndNoPanel) {
    // With the garage gone, the manager has nowhere to pay into. Even a finished video must then
    // leave the cash and the success panel untouched.
    engine::destroyImmediate(&garage->gameObject());
    auto* m = make<ads::AdsManager>("Manager");
    settle();
    m->ShowRewardedVideo();
    watch();
    EXPECT_EQ(cash(), 0);
    EXPECT_FALSE(success->activeSelf());
}

}  // namespace

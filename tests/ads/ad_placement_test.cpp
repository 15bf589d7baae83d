/*
 * Runs the ad components against simulated ads and checks what the player would see and what is
 * logged. A test places the components it needs, then advances the engine past the simulated
 * initialization and load delays, and triggers a game over, a tap or a facade call. Results are
 * read from the overlay objects in the scene, the captured log and the request counters. Delays
 * come from the simulation's settings, with a small margin added so that the awaited step has
 * surely run.
 */
#include <string>
#include <vector>

#include "ads/admob.h"
#include "ads/admob_banner_ad.h"
#include "ads/admob_interstitial_ad.h"
#include "ads/calling_ads.h"
#include "ads/chache_calls.h"
#include "ads_test_support.h"
#include "engine/core/ref.h"
#include "game/driving/game_over_simulation.h"
#include "platform/ads/cached_interstitial.h"

namespace {

using ads::Admob;
using platform::AdBehaviour;
using platform::AdViewer;

// Admob, its placements and a game-over component, as the driving scene holds them.
class AdPlacementTest : public AdsFixture {
protected:
    // Admob and the game-over component are made in any case, the two placements on request. No
    // frame runs here, so a test can still subscribe to events before the components start.
    void place(bool banner, bool interstitial) {
        engine::GameObject* go = engine::GameObject::create("Ads");
        admob = go->addComponent<Admob>();
        gameOver = engine::GameObject::create("GamePlay")->addComponent<game::GameOverSimulation>();
        if (banner) {
            go->addComponent<ads::AdmobBannerAd>()->admob = admob;
        }
        if (interstitial) {
            auto* i = go->addComponent<ads::AdmobInterstitialAd>();
            i->admob = admob;
            i->gameoverSimulator = gameOver;
        }
        // Every event of the component must reach its subscribers on the main thread.
        for (engine::Event<>* e :
             {&admob->OnInitComplete, &admob->OnBannerAdOpening, &admob->OnInterstitialAdLoaded,
              &admob->OnInterstitialAdFailedToLoad, &admob->OnInterstitialAdOpening,
              &admob->OnInterstitialAdClosed}) {
            // Counts the deliveries made off the main thread. The tests that check it expect the
            // sum to be 0.
            e->subscribe([this] { offMainThread += engine::MainThread::isMainThread() ? 0 : 1; });
        }
    }
    // An overlay counts as shown while an object of that name exists in the scene.
    static bool shown(const char* overlay) { return engine::GameObject::find(overlay) != nullptr; }

    Admob* admob = nullptr;
    game::GameOverSimulation* gameOver = nullptr;
    int offMainThread = 0;
};

TEST_F(AdPlacementTest, BannerAndInterstitialLoadAfterTheStartAndGameOverShowsItOnce) {
    place(true, true);
    int initEvents = 0;
    admob->OnInitComplete += [&] { ++initEvents; };
    frames(1);
    EXPECT_EQ(platform::MobileAds::initializeCount(), 1);
    EXPECT_EQ(platform::MobileAds::requestConfiguration().tagForChildDirectedTreatment,
              platform::TagForChildDirectedTreatment::Unspecified);
    // The banner and interstitial objects exist once initialization is over, but their content
    // needs the load delay as well, so the two are checked in separate steps.
    seconds(sim.initDelay + 0.1);
    EXPECT_EQ(initEvents, 1);
    ASSERT_TRUE(admob->AdBanner);
    EXPECT_EQ(admob->AdBanner->size().width, 320);
    EXPECT_EQ(admob->AdBanner->size().height, 50);
    EXPECT_EQ(admob->AdBanner->position(), platform::AdPosition::Top);
    EXPECT_EQ(admob->AdBanner->adUnitId(), admob->idBanner);
    ASSERT_TRUE(admob->AdInterstitial);
    seconds(sim.mobileDefault.loadDelay + 0.1);
    EXPECT_TRUE(shown("Ad Banner"));
    EXPECT_TRUE(admob->AdInterstitial->isLoaded());

    gameOver->Gameover();
    // The second game over must not show the ad again, which is why the show line is counted and
    // not just looked for.
    gameOver->Gameover();
    EXPECT_TRUE(shown("Ad Full Screen"));
    EXPECT_EQ(engine::Log::count("mobile-ads: show interstitial"), 1u);
    // The full-screen ad closes by itself when its running time is over.
    seconds(sim.adSeconds + 0.1);
    EXPECT_FALSE(shown("Ad Full Screen"));
    EXPECT_EQ(offMainThread, 0);

    // A tap on the banner is logged by the game.
    engine::GameObject::find("/Ad Banner/Banner")->getComponent<engine::Button>()->click();
    frames(1);
    EXPECT_EQ(engine::Log::count("Banner ad is clicked"), 1u);
}

TEST_F(AdPlacementTest, GameOverBeforeTheInterstitialLoadedShowsNothingThenOrLater) {
    place(false, true);
    seconds(sim.initDelay + 0.1);
    // Initialization is over but the load is not. The ad finishes loading afterwards and stays
    // unshown: a game over that came too early is not remembered.
    gameOver->Gameover();
    seconds(sim.mobileDefault.loadDelay + 0.2);
    EXPECT_TRUE(admob->AdInterstitial->isLoaded());
    EXPECT_FALSE(shown("Ad Full Screen"));
    EXPECT_EQ(engine::Log::count("mobile-ads: show interstitial"), 0u);
}

TEST_F(AdPlacementTest, NoFillShowsNothingAndTheGameGoesOn) {
    platform::AdsSimConfig c;
    c.mobileDefault = AdBehaviour{false, 1.0, AdViewer::WatchToEnd, false};
    // Has to be in place before the components start, as they request their ads under these
    // settings.
    use(c);
    place(true, true);
    int failed = 0;
    admob->OnInterstitialAdFailedToLoad += [&] { ++failed; };
    seconds(c.initDelay + 1.2);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(shown("Ad Banner"));
    gameOver->Gameover();
    EXPECT_FALSE(shown("Ad Full Screen"));
    EXPECT_EQ(offMainThread, 0);
}

TEST_F(AdPlacementTest, ASceneWithoutTheBannerComponentShowsNoBanner) {
    // Admob still initializes the ads library on its own; the banner comes from the separate
    // component.
    place(false, false);
    seconds(3.0);
    EXPECT_EQ(platform::MobileAds::initializeCount(), 1);
    EXPECT_FALSE(admob->AdBanner);
    EXPECT_FALSE(shown("Ad Banner"));
}

TEST_F(AdPlacementTest, RequestsCarryTheStoredNpaOrOne) {
    place(false, false);
    frames(1);
    // With nothing stored, npa is sent as "1". The setting is read for each request, so the "0"
    // stored below shows in the next one without a restart.
    EXPECT_EQ(admob->CreateAdRequest().extras, (std::map<std::string, std::string>{{"npa", "1"}}));
    EXPECT_FALSE(admob->CreateAdRequest().tagForChildDirectedTreatment);
    engine::Settings::setString("npa", "0");
    EXPECT_EQ(admob->CreateAdRequest().extras.at("npa"), "0");
}

TEST_F(AdPlacementTest, DestroyingTheComponentRemovesTheBannerButNotTheRewardedAd) {
    place(true, false);
    seconds(sim.initDelay + sim.mobileDefault.loadDelay + 0.2);
    ASSERT_TRUE(shown("Ad Banner"));
    admob->RequestRewardAd();
    // Holds the ad beyond the component's life. After the destruction below, admob points to a
    // destroyed object and AdReward can't be read through it.
    std::shared_ptr<platform::RewardedAd> reward = admob->AdReward;
    engine::destroyImmediate(&admob->gameObject());
    frames(1);
    EXPECT_FALSE(shown("Ad Banner"));
    seconds(sim.mobileDefault.loadDelay + 0.1);
    EXPECT_TRUE(reward->isLoaded()) << "the rewarded ad lives on, unreported";
}

TEST_F(AdPlacementTest, CachedInterstitialsAreCachedAtStartAndShownByTheFacade) {
    make<ads::chacheCalls>("Cache");
    auto* facade = make<ads::CallingAds>("Facade");
    // The facade registers itself as the instance on creation, before a frame has run.
    EXPECT_EQ(ads::CallingAds::instance.get(), facade);
    frames(1);
    for (const char* location : {"Main Menu", "GameLoopEnd", "Static"}) {
        EXPECT_EQ(platform::CachedInterstitial::cacheRequests(location), 1) << location;
    }
    // Neither of these two calls shows an ad, and each adds one request, giving 2 for "Default".
    // The third call, after the load delay, finds the ad cached and shows it.
    facade->chartboostadd();  // nothing cached at "Default": asks for one
    facade->chartboostadd();  // still caching: asks again
    EXPECT_EQ(platform::CachedInterstitial::cacheRequests("Default"), 2);
    EXPECT_FALSE(shown("Ad Full Screen"));
    seconds(sim.cachedDefault.loadDelay + 0.1);
    facade->chartboostadd();
    EXPECT_TRUE(shown("Ad Full Screen"));
    EXPECT_EQ(platform::CachedInterstitial::shown("Default"), 1);
    EXPECT_EQ(engine::Log::count("[engine] cached-interstitial: cache Main Menu"), 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ads/admob.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/camera.h"
#include "game/driving/game_over_simulation.h"
#include "platform/ads/reward_events.h"
#include "tests/game/game_fixture.h"

namespace {

template <class T>
T* inScene() {
    for (engine::GameObject* root : engine::SceneManager::activeScene().rootObjects()) {
        if (T* found = root->getComponentInChildren<T>(true)) {
            return found;
        }
    }
    return nullptr;
}

// Handlers on the events that outlive a scene (or, for the ads and game over, on the events
// the scene's own components listen to).
std::map<std::string, size_t> handlerCounts() {
    std::map<std::string, size_t> n;
    engine::PhysicsWorld* physics = engine::PhysicsWorld::current();
    n["physics step"] = physics != nullptr ? physics->beforeStep.size() : 0;
    n["camera pre-render"] = engine::Camera::onPreRender.size();
    n["camera post-render"] = engine::Camera::onPostRender.size();
    n["overlay"] = engine::RenderSystem::onOverlay.size();
    n["reward granted"] = platform::rewardGranted().size();
    n["reward failed"] = platform::rewardFailed().size();
    const ads::Admob* admob = inScene<ads::Admob>();
    n["ads start"] = admob != nullptr ? admob->OnInitComplete.size() : 0;
    n["banner opening"] = admob != nullptr ? admob->OnBannerAdOpening.size() : 0;
    const game::GameOverSimulation* gameOver = inScene<game::GameOverSimulation>();
    n["game over"] = gameOver != nullptr ? gameOver->OnGameover.size() : 0;
    return n;
}

// The game's assets with one small scene of components that subscribe to longer-lived events:
// the ads (whose interstitial listens for game over), the rewarded ad, a shadow on the camera
// hooks and a vehicle on the physics step.
class SceneReloadHandlers : public GameFixture {
protected:
    static void SetUpTestSuite() {
        assets() = copyOfGameAssets("scene-reload");
        ASSERT_FALSE(assets().empty());
        std::ofstream(assets() / "scenes" / "Subscribers.json") << R"({"objects": [
            {"name": "GamePlay", "components": [{"type": "GameOverSimulation"}]},
            {"prefab": "ads/GamePlayAds"},
            {"name": "RewardOffer", "components": [
                {"type": "AdmobRewardAd", "fields": {"admob": "/GamePlayAds"}}]},
            {"name": "Shadow", "components": [{"type": "MobileShadow"}]},
            {"prefab": "vehicles/Buggy"}
        ]})";
        std::ofstream(assets() / "build.json") << R"({"scenes": ["Subscribers"]})";
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(assets(), ec);
    }
    void SetUp() override {
        GameFixture::SetUp();
        engine::Assets::setRoot(assets());
        ASSERT_TRUE(engine::SceneManager::loadBuildList());
        eng->addSystem(&physics);
    }
    void TearDown() override {
        GameFixture::TearDown();
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    }
    static std::filesystem::path& assets() {
        static std::filesystem::path dir;
        return dir;
    }

    engine::PhysicsWorld physics;
};

// Every load brings its own subscribers and takes the last load's with them, so the counts
// after the hundredth load are those after the first.
TEST_F(SceneReloadHandlers, NoHandlerPilesUpAcrossAHundredLoads) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("Subscribers"));
    frames(2);
    const auto first = handlerCounts();
    for (const char* subscribed :
         {"physics step", "camera pre-render", "camera post-render", "ads start", "game over"}) {
        EXPECT_GT(first.at(subscribed), 0u) << subscribed;
    }
    for (int load = 1; load < 100; ++load) {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("Subscribers"));
        frames(2);
    }
    EXPECT_EQ(handlerCounts(), first);
}

}  // namespace

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/render/scene/camera.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace game {

// The driving level: shows the chosen level and vehicle, the intro camera until the objective
// is confirmed, then pause, camera views, restart, menu, the level-complete reward and Next.
class GamePlay : public engine::Script {
    ENGINE_COMPONENT(GamePlay)
public:
    static constexpr int kTargetFrameRate = 300;
    // Levels up to this one start the vehicle on their spawn point.
    static constexpr int kLastPlacedLevel = 10;
    static constexpr const char* kDrivingScene = "GamePlay3a";
    static constexpr const char* kSplashScene = "Splash";
    static inline const engine::Vector3 kIntroCameraOffset{-0.00423f, 0.0f, -0.0472f};

    // The live controller, for the goal trigger and the fail watch; null once it is destroyed.
    static inline engine::Ref<GamePlay> instance;

    int cameraPosition = 1;
    engine::Ref<engine::GameObject> PauseMenu;
    engine::Ref<engine::GameObject> PlayNow;
    engine::Ref<engine::Text> earningText;
    engine::Ref<engine::Text> LevelNoText;
    std::shared_ptr<engine::AudioClip> click;
    engine::Ref<engine::GameObject> Loading;
    int levelPrefs = 0;
    int vehiclePref = 0;
    engine::Ref<engine::GameObject> controls;
    engine::Ref<engine::GameObject> VehicleCam;
    engine::Ref<engine::GameObject> StartingCam;
    std::vector<engine::Ref<engine::GameObject>> LevelRoots;
    std::vector<engine::Ref<engine::GameObject>> spawnpoint;
    engine::Ref<engine::GameObject> GameComplete;
    engine::Ref<engine::GameObject> GameOver;
    std::vector<engine::Ref<engine::GameObject>> Cars;
    engine::Ref<engine::Slider> slider;

    void awake() override;
    void start() override;
    void update() override;

    void okObjective();
    void pauseFunction();
    void resumeFunction();
    void restart();
    void Menu();
    void Next();
    void switchCameraFunction();
    void ChangeCamera();
    void LevelComplete();
    void HandleLockSystem();
    void GameFailed();

    // The root of the vehicle being driven, or null when `Cars` has no entry for it.
    engine::GameObject* shownCar() const;
    // The camera that follows the vehicle while driving (child 0 of child 0 of the rig).
    engine::Camera* drivingCamera() const;
    // The rig's finish view (child 1), or null.
    engine::GameObject* finishView() const;

    void reflect(engine::Reflector& r) override;

private:
    void playClick();
    void pause();
    // An app sent away mid-drive comes back to the pause menu, not to a vehicle already rolling.
    void pauseForBackground();
    // The finished run's time, best time, medal and ghost, when the run was timed.
    void keepRunRecord();
    void leaveFor(const char* scene);
    // Child 1 of child 1 of the shown vehicle root; logs which part is missing.
    engine::GameObject* alternativeView() const;

    engine::Subscription leftForBackground_;
};

}  // namespace game

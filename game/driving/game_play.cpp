/*
 * Runs one driving level from its intro to its result. awake() copies the chosen level and vehicle
 * numbers, and start() uses them to switch on the level and car, leaving the driving camera and
 * controls off until okObjective(). During the drive, pausing stops scaled time, and
 * LevelComplete() or GameFailed() brings up the closing panel. Next(), restart() and Menu() then
 * leave through a scene-loading routine. Lasting results go through Progress and storeRunResult(),
 * so the next scene's awake() picks up the new level.
 */
#include "game/driving/game_play.h"

#include <string>

#include "engine/audio/audio_fields.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/driving/ghost_car.h"
#include "game/driving/medal_times.h"
#include "game/driving/run_result.h"
#include "game/driving/run_result_view.h"
#include "game/driving/run_timer.h"
#include "game/flow/scene_flow.h"
#include "game/progress/progress.h"

namespace game {
namespace {

void warn(const std::string& text) {
    engine::Log::warning(std::string(GamePlay::kTypeName) + ": " + text);
}

// The list entry for a 1-based number, or null (with a warning) when there is none.
engine::GameObject* entryFor(const std::vector<engine::Ref<engine::GameObject>>& list, int number,
                             const char* field, const char* what) {
    // Widening before the subtraction keeps the lowest int from overflowing. Number 3 becomes
    // index 2, while 0 becomes -1 and is refused. An empty slot inside the list ends in the same
    // warning.
    const long long index = static_cast<long long>(number) - 1;
    if (index >= 0 && static_cast<size_t>(index) < list.size()) {
        if (engine::GameObject* go = list[static_cast<size_t>(index)].get()) {
            return go;
        }
    }
    warn(std::string(field) + " has no entry for " + what + " " + std::to_string(number));
    return nullptr;
}

// Null in gives null out, so lookups can be nested and a gap at any depth ends as a single null.
engine::GameObject* childOf(engine::GameObject* go, size_t index) {
    if (go == nullptr) {
        return nullptr;
    }
    engine::Transform* t = go->transform().child(index);
    return t != nullptr ? &t->gameObject() : nullptr;
}

}  // namespace

void GamePlay::awake() {
    // Other components reach the level through this; FailWatch, for one, watches nothing while it
    // is null.
    instance = this;
    // The callback captures this object, so its handle is kept in a member and not dropped.
    leftForBackground_ =
        engine::Lifecycle::onBackground.subscribe([this] { pauseForBackground(); });
    engine::Screen::setSleepTimeout(engine::Screen::kNeverSleep);
    Progress progress = Progress::current();
    levelPrefs = progress.chosenLevel();
    vehiclePref = progress.chosenVehicle();
    progress.noteDrivingEntered();
}

// Each missing piece ends the setup at that point and leaves earlier steps in place: without a
// car, the level root is already active.
void GamePlay::start() {
    const int level = levelPrefs;
    engine::Application::setTargetFrameRate(kTargetFrameRate);
    if (!Switches(kTypeName).off(controls, "controls").on(StartingCam, "StartingCam").ok()) {
        return;
    }
    engine::Camera* driving = drivingCamera();
    if (driving == nullptr) {
        warn("VehicleCam has no driving camera (child 0 of child 0)");
        return;
    }
    // Stays off through the intro; okObjective() turns it back on.
    driving->setEnabled(false);

    engine::GameObject* root = entryFor(LevelRoots, level, "LevelRoots", "level");
    if (root == nullptr) {
        return;
    }
    root->setActive(true);
    engine::GameObject* car = entryFor(Cars, vehiclePref, "Cars", "vehicle");
    if (car == nullptr) {
        return;
    }
    car->setActive(true);

    // 1 stands for the normal view and 2 for the alternative one, as switchCameraFunction()
    // expects.
    cameraPosition = 1;
    if (!LevelNoText) {
        warn("LevelNoText is not set");
        return;
    }
    LevelNoText->text = "Level " + std::to_string(level);

    // Levels outside this range have no spawn point to look up, so the car stays where the scene
    // put it and no warning is logged.
    if (level < 1 || level > kLastPlacedLevel) {
        return;
    }
    engine::GameObject* spawn = entryFor(spawnpoint, level, "spawnpoint", "level");
    if (spawn == nullptr) {
        return;
    }
    const engine::Transform& at = spawn->transform();
    car->transform().setPositionAndRotation(at.position(), at.rotation());
    // The offset is added along world axes and does not turn with the spawn point's rotation.
    StartingCam->transform().setPosition(at.position() + kIntroCameraOffset);
}

void GamePlay::update() {
    if (earningText) {
        earningText->text = "$" + std::to_string(Progress::levelReward(levelPrefs));
    }
}

void GamePlay::okObjective() {
    if (!Switches(kTypeName).off(PlayNow, "PlayNow").ok()) {
        return;
    }
    engine::Camera* driving = drivingCamera();
    if (driving == nullptr) {
        warn("VehicleCam has no driving camera (child 0 of child 0)");
        return;
    }
    // The driving camera comes on before the starting one goes off, so the change never passes
    // through a moment with both disabled. When no driving camera is found, the method has already
    // returned and the controls stay as they were.
    driving->setEnabled(true);
    Switches(kTypeName).off(StartingCam, "StartingCam").on(controls, "controls");
}

void GamePlay::pauseFunction() {
    // Must come before pause(), which disables the audio source the click plays through.
    playClick();
    pause();
}

void GamePlay::pause() {
    if (auto* source = getComponent<engine::AudioSource>()) {
        source->setEnabled(false);
    }
    if (!Switches(kTypeName).on(PauseMenu, "PauseMenu").ok()) {
        return;
    }
    // Reached only once the menu switch has succeeded, so time does not stop without a menu to
    // resume from.
    engine::Time::setTimeScale(0.0f);
}

void GamePlay::pauseForBackground() {
    const auto shown = [](const engine::Ref<engine::GameObject>& go) {
        return go && go->activeInHierarchy();
    };
    // Pauses only a drive in progress. An open pause menu or a closing panel is left alone, and so
    // is a level still in its intro, where the controls are off.
    if (shown(controls) && PauseMenu && !shown(PauseMenu) && !shown(GameOver) &&
        !shown(GameComplete)) {
        pause();
    }
}

void GamePlay::resumeFunction() {
    if (!Switches(kTypeName).off(PauseMenu, "PauseMenu").ok()) {
        return;
    }
    if (auto* source = getComponent<engine::AudioSource>()) {
        source->setEnabled(true);
    }
    // Time runs again only after the menu has been switched off, the reverse of pause().
    engine::Time::setTimeScale(1.0f);
}

void GamePlay::restart() {
    leaveFor(kDrivingScene);
}

void GamePlay::Menu() {
    leaveFor(kSplashScene);
}

void GamePlay::leaveFor(const char* scene) {
    playClick();
    // The player may be leaving from the pause menu, and the time scale is global, so a scale of 0
    // would carry over into the next scene.
    engine::Time::setTimeScale(1.0f);
    if (Switches(kTypeName).on(Loading, "Loading").ok()) {
        startRoutine(loadSceneRoutine(scene, slider));
    }
}

void GamePlay::Next() {
    Progress progress = Progress::current();
    // Here the level number is left unchanged and the splash scene loads without the Loading
    // panel.
    if (progress.nextLeavesLevels()) {
        startRoutine(loadSceneRoutine(kSplashScene, slider));
        return;
    }
    if (!Switches(kTypeName).on(Loading, "Loading").ok()) {
        return;
    }
    // Done only once the Loading panel is on, so a refused switch does not skip a level, and
    // before the load starts, because the new scene's awake() reads the chosen level.
    progress.advanceLevel();
    startRoutine(loadSceneRoutine(kDrivingScene, slider));
}

void GamePlay::switchCameraFunction() {
    playClick();
    // For any other position the click is still heard but the view does not change.
    if (cameraPosition != 1 && cameraPosition != 2) {
        return;
    }
    engine::GameObject* view = alternativeView();
    if (view == nullptr) {
        return;
    }
    // From 1 the alternative view is shown and the position becomes 2; the next press hides it and
    // returns to 1.
    const bool show = cameraPosition == 1;
    view->setActive(show);
    cameraPosition = show ? 2 : 1;
}

void GamePlay::ChangeCamera() {
    if (engine::GameObject* view = alternativeView()) {
        view->setActive(true);
    }
}

void GamePlay::LevelComplete() {
    // Progress and the run record are stored before the panel is touched, so a missing panel
    // cannot cost the player the win.
    Progress::current().completeLevel(levelPrefs);
    keepRunRecord();
    if (!Switches(kTypeName).on(GameComplete, "GameComplete").ok()) {
        return;
    }
    HandleLockSystem();
}

void GamePlay::keepRunRecord() {
    const RunTimer* timer = getComponent<RunTimer>();
    // Without a finished run (the level completed some other way) there is no time to keep.
    if (timer == nullptr || !timer->finished()) {
        return;
    }
    const double seconds = timer->seconds();
    // The ghost compares against the best time from before this run.
    if (auto* ghost = getComponent<GhostCar>()) {
        ghost->runCompleted(levelPrefs, seconds);
    }
    // The medal limits are looked up by the same level number the result is stored under.
    const RunResult result =
        storeRunResult(levelPrefs, seconds, MedalTable::shipped().times(levelPrefs));
    if (auto* view = getComponent<RunResultView>()) {
        view->show(result);
    }
}

void GamePlay::HandleLockSystem() {
    Progress::current().unlockAfterWin();
}

void GamePlay::GameFailed() {
    Switches(kTypeName).on(GameOver, "GameOver");
}

// Applies the same range rule as entryFor() but without warning, because FailWatch asks on every
// update of a drive and would flood the log. An empty slot also gives null.
engine::GameObject* GamePlay::shownCar() const {
    const long long index = static_cast<long long>(vehiclePref) - 1;
    if (index < 0 || static_cast<size_t>(index) >= Cars.size()) {
        return nullptr;
    }
    return Cars[static_cast<size_t>(index)].get();
}

engine::Camera* GamePlay::drivingCamera() const {
    // Follows the first child of VehicleCam's first child; null when either is missing or the last
    // one carries no camera.
    engine::GameObject* holder = childOf(childOf(VehicleCam.get(), 0), 0);
    return holder != nullptr ? holder->getComponent<engine::Camera>() : nullptr;
}

engine::GameObject* GamePlay::finishView() const {
    return childOf(VehicleCam.get(), 1);
}

engine::GameObject* GamePlay::alternativeView() const {
    engine::GameObject* car = entryFor(Cars, vehiclePref, "Cars", "vehicle");
    if (car == nullptr) {
        return nullptr;
    }
    // Indices start at 0, so this is the second child of the car's second child.
    engine::GameObject* view = childOf(childOf(car, 1), 1);
    if (view == nullptr) {
        warn(car->name() + " has no alternative view (child 1 of child 1)");
    }
    return view;
}

void GamePlay::playClick() {
    auto* source = getComponent<engine::AudioSource>();
    // While paused the source is off and would play nothing.
    if (source != nullptr && click && source->isActiveAndEnabled()) {
        source->playOneShot(click);
    }
}

void GamePlay::reflect(engine::Reflector& r) {
    r.field("cameraPosition", cameraPosition)
        .field("PauseMenu", PauseMenu)
        .field("PlayNow", PlayNow)
        .field("earningText", earningText)
        .field("LevelNoText", LevelNoText)
        .field("click", click)
        .field("Loading", Loading)
        .field("levelPrefs", levelPrefs)
        .field("vehiclePref", vehiclePref)
        .field("controls", controls)
        .field("VehicleCam", VehicleCam)
        .field("StartingCam", StartingCam)
        .field("LevelRoots", LevelRoots)
        .field("spawnpoint", spawnpoint)
        .field("GameComplete", GameComplete)
        .field("GameOver", GameOver)
        .field("Cars", Cars)
        .field("slider", slider)
        .field("instance", instance);
    // Operations are addressed by these strings, as in the script line "click
    // op:GamePlay.restart", so renaming one breaks whatever refers to it by text.
    r.op("okObjective", &GamePlay::okObjective)
        .op("pauseFunction", &GamePlay::pauseFunction)
        .op("resumeFunction", &GamePlay::resumeFunction)
        .op("restart", &GamePlay::restart)
        .op("Menu", &GamePlay::Menu)
        .op("Next", &GamePlay::Next)
        .op("switchCameraFunction", &GamePlay::switchCameraFunction)
        .op("ChangeCamera", &GamePlay::ChangeCamera)
        .op("LevelComplete", &GamePlay::LevelComplete)
        .op("HandleLockSystem", &GamePlay::HandleLockSystem)
        .op("GameFailed", &GamePlay::GameFailed);
}

}  // namespace game

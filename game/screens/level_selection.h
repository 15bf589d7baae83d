#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"

namespace game {

// The menu's level screen: level buttons with lock marks, the unlock button, the lock dialog,
// and the way on to the driving scene or back to the main menu.
class Levelselection : public engine::Script {
    ENGINE_COMPONENT(Levelselection)
public:
    static constexpr const char* kDrivingScene = "GamePlay3a";
    static constexpr float kBackDelaySeconds = 1.0f;
    // Child index of a level button's lock mark.
    static constexpr size_t kLockMarkChild = 1;
    // A level button's child that shows its medal and best time once the level is won.
    static constexpr const char* kRecordChild = "Record";

    std::shared_ptr<engine::AudioClip> click;
    std::vector<engine::Ref<engine::Button>> levelButton;
    engine::Ref<engine::GameObject> loading;
    int levelNum = 1;
    int unlockLevelNum = 0;
    engine::Ref<engine::GameObject> lockDialog;
    engine::Ref<engine::GameObject> levelSelectionPanel;
    engine::Ref<engine::GameObject> levelSelectionScript;
    engine::Ref<engine::GameObject> mainMenuPanel;
    engine::Ref<engine::GameObject> mainMenuScript;

    void awake() override;
    void onEnable() override;

    void LoadLevel(const std::string& levelName);
    void OkButtonClick();
    void unlocklevelbutton();
    void BackButton();
    void unlockLevels(int num);
    void nextButtonFunction();

    void reflect(engine::Reflector& r) override;

private:
    void playClick();
    void showRecords();
    engine::Routine backRoutine();
};

}  // namespace game

#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace game {

// The menu scene's first screen: Play towards the garage, the exit dialog and back key, the
// outside links, and a rating prompt on every third opening until the player has rated.
class MainMenu : public engine::Script {
    ENGINE_COMPONENT(MainMenu)
public:
    static constexpr float kGarageDelaySeconds = 1.3f;
    static constexpr float kSplitScreenSeconds = 2.5f;
    static constexpr int kRatePromptEvery = 3;

    engine::Ref<engine::GameObject> exitDialog;
    engine::Ref<engine::GameObject> MainMenupanel;
    engine::Ref<engine::GameObject> mainmenuscript;
    engine::Ref<engine::GameObject> VehicleSelectionPanel;
    engine::Ref<engine::GameObject> VehicleSelectionAScript;
    engine::Ref<engine::GameObject> LevelSelectionPanel;
    engine::Ref<engine::GameObject> LevelSelectionScript;
    engine::Ref<engine::GameObject> SplitScreenPanel;
    engine::Ref<engine::GameObject> RateUsDialog;
    std::shared_ptr<engine::AudioClip> click;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    void ShowRateDialog();
    void RateUsButton();
    void RateUsNow();
    void Exit();
    void ExitDialogYesButton();
    void ExitDialogNoButton();
    void Play();
    void CallToPlay();
    void OffSplitScreen();
    void MoreAppButton();
    void donate();
    void fullversion();

    void reflect(engine::Reflector& r) override;

private:
    bool reachedByBackKey() const;
    // Applies the rating prompt rule for one opening of the screen.
    void countOpening();
    // Shows or hides one of the scene objects; false (logged) when the reference is not set.
    bool setShown(const engine::Ref<engine::GameObject>& obj, const char* field, bool shown);
    // The click, once, on this object's sound source; false (logged) when it has none.
    bool playClick();

    // The back key is held in a press that began on this screen.
    bool backHeld_ = false;
};

}  // namespace game

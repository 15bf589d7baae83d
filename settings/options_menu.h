#pragma once

#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace settings {

// Settings panel: the display's resolutions in a dropdown, volume, quality and full screen.
class OptionsMenu : public engine::Script {
    ENGINE_COMPONENT(OptionsMenu)
public:
    // The mixer whose exposed "volume" the volume control sets; the main mixer unless changed.
    engine::AudioMixer* AudioMixer = &engine::AudioMixer::main();
    std::vector<engine::Resolution> resolutions;
    engine::Ref<engine::Dropdown> ResolutionDropdown;
    // Optional: shown the current quality level and full-screen flag whenever the panel opens.
    engine::Ref<engine::Dropdown> QualityDropdown;
    engine::Ref<engine::Toggle> FullscreenToggle;
    // Optional: a 0 to 1 slider bound to SetVolumeLevel, shown the mixer's "volume" on opening.
    engine::Ref<engine::Slider> VolumeSlider;

    void start() override;
    void onEnable() override;
    void SetResolution(int ResolutionIndex);
    // Sets the mixer's "volume" in decibels, as given.
    void SetVolume(float volume);
    // Sets the volume from the slider's position, through the curve that sounds even.
    void SetVolumeLevel(float level);
    void SetQuality(int qualityIndex);
    void SetFullscreen(bool isFullscreen);
    void reflect(engine::Reflector& r) override;

private:
    void listResolutions();
    // Moves the controls to the current settings without applying them again.
    void showCurrent();

    bool showing_ = false;
};

}  // namespace settings

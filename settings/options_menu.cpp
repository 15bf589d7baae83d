#include "settings/options_menu.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/render/scene/quality_settings.h"
#include "settings/volume_curve.h"

namespace settings {
namespace {

// The last entry of that size; -1 when none.
int lastMatch(const std::vector<engine::Resolution>& list, int width, int height) {
    int found = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].width == width && list[i].height == height) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

}  // namespace

void OptionsMenu::start() {
    listResolutions();
    showCurrent();
}

void OptionsMenu::onEnable() {
    // A panel opened again shows what was changed elsewhere since (another panel, the render
    // scale); on its first opening this runs before start, so the list is filled here too.
    listResolutions();
    showCurrent();
}

void OptionsMenu::listResolutions() {
    resolutions = engine::Screen::resolutions();
    if (!ResolutionDropdown) {
        return;
    }
    std::vector<std::string> entries;
    for (const engine::Resolution& r : resolutions) {
        entries.push_back(std::to_string(r.width) + " x " + std::to_string(r.height));
    }
    ResolutionDropdown->options = std::move(entries);
}

void OptionsMenu::showCurrent() {
    showing_ = true;
    if (ResolutionDropdown) {
        // The size the game set when it is listed (a mode chosen here), else the display's mode
        // (the render scale draws below it).
        int selected = lastMatch(resolutions, engine::Screen::width(), engine::Screen::height());
        if (selected < 0) {
            const engine::Resolution current = engine::Screen::currentResolution();
            selected = lastMatch(resolutions, current.width, current.height);
        }
        ResolutionDropdown->setValue(selected < 0 ? 0 : selected);
        ResolutionDropdown->refreshShownValue();
    }
    if (QualityDropdown) {
        QualityDropdown->setValue(engine::QualitySettings::qualityLevel());
        QualityDropdown->refreshShownValue();
    }
    if (FullscreenToggle) {
        FullscreenToggle->setIsOn(engine::Screen::fullScreen());
    }
    // The mixer outlives scenes: a volume set on another scene's panel shows here.
    float decibels = 0.0f;
    if (VolumeSlider && AudioMixer != nullptr && AudioMixer->getFloat("volume", decibels)) {
        VolumeSlider->setValue(volumePosition(decibels));
    }
    showing_ = false;
}

void OptionsMenu::SetResolution(int ResolutionIndex) {
    if (showing_ || ResolutionIndex < 0 ||
        ResolutionIndex >= static_cast<int>(resolutions.size())) {
        return;
    }
    const engine::Resolution& r = resolutions[static_cast<size_t>(ResolutionIndex)];
    engine::Screen::setResolution(r.width, r.height, engine::Screen::fullScreen());
}

void OptionsMenu::SetVolume(float volume) {
    if (AudioMixer != nullptr) {
        AudioMixer->setFloat("volume", volume);
    }
}

void OptionsMenu::SetVolumeLevel(float level) {
    if (!showing_) {
        SetVolume(volumeDecibels(level));
    }
}

void OptionsMenu::SetQuality(int qualityIndex) {
    if (!showing_) {
        engine::QualitySettings::setQualityLevel(qualityIndex);
    }
}

void OptionsMenu::SetFullscreen(bool isFullscreen) {
    if (!showing_) {
        engine::Screen::setFullScreen(isFullscreen);
    }
}

void OptionsMenu::reflect(engine::Reflector& r) {
    r.field("ResolutionDropdown", ResolutionDropdown)
        .field("QualityDropdown", QualityDropdown)
        .field("FullscreenToggle", FullscreenToggle)
        .field("VolumeSlider", VolumeSlider)
        .op("SetResolution", &OptionsMenu::SetResolution)
        .op("SetVolume", &OptionsMenu::SetVolume)
        .op("SetVolumeLevel", &OptionsMenu::SetVolumeLevel)
        .op("SetQuality", &OptionsMenu::SetQuality)
        .op("SetFullscreen", &OptionsMenu::SetFullscreen);
}

}  // namespace settings

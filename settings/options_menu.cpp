#include "settings/options_menu.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/render/quality_settings.h"

namespace settings {

void OptionsMenu::start() {
    resolutions = engine::Screen::resolutions();
    if (!ResolutionDropdown) {
        return;
    }
    const engine::Resolution current = engine::Screen::currentResolution();
    std::vector<std::string> entries;
    int selected = 0;
    for (size_t i = 0; i < resolutions.size(); ++i) {
        const engine::Resolution& r = resolutions[i];
        entries.push_back(std::to_string(r.width) + " x " + std::to_string(r.height));
        if (r.width == current.width && r.height == current.height) {
            selected = static_cast<int>(i);
        }
    }
    ResolutionDropdown->options = std::move(entries);
    ResolutionDropdown->setValue(selected);
    ResolutionDropdown->refreshShownValue();
}

void OptionsMenu::SetResolution(int ResolutionIndex) {
    if (ResolutionIndex < 0 || ResolutionIndex >= static_cast<int>(resolutions.size())) {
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

void OptionsMenu::SetQuality(int qualityIndex) {
    engine::QualitySettings::setQualityLevel(qualityIndex);
}

void OptionsMenu::SetFullscreen(bool isFullscreen) {
    engine::Screen::setFullScreen(isFullscreen);
}

void OptionsMenu::reflect(engine::Reflector& r) {
    r.field("ResolutionDropdown", ResolutionDropdown)
        .op("SetResolution", &OptionsMenu::SetResolution)
        .op("SetVolume", &OptionsMenu::SetVolume)
        .op("SetQuality", &OptionsMenu::SetQuality)
        .op("SetFullscreen", &OptionsMenu::SetFullscreen);
}

}  // namespace settings

/*
 * Connects a settings panel to the screen and quality settings, with screen sizes picked by index
 * from a fixed table. At start the controls are moved to the stored index and the current quality
 * level; after that the setters, exposed through reflect, carry choices the other way.
 */
#include "settings/resdrop.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/render/scene/quality_settings.h"

namespace settings {

void resdrop::start() {
    if (resolutionDropdown) {
        resolutionDropdown->setValue(res);
        resolutionDropdown->refreshShownValue();
    }
    if (qualityDropdown) {
        qualityDropdown->setValue(engine::QualitySettings::qualityLevel());
    }
}

void resdrop::SetResolution(int resolutionIndex) {
    // An index outside the table is dropped before the screen, res or the dropdown changes.
    if (resolutionIndex < 0 || resolutionIndex >= static_cast<int>(kTable.size())) {
        return;
    }
    const Size& s = kTable[static_cast<size_t>(resolutionIndex)];
    // Only the size is chosen here; the current full-screen state is passed back in.
    engine::Screen::setResolution(s.width, s.height, engine::Screen::fullScreen());
    // Stored before the dropdown moves: its change handler may call back in with the same index.
    res = resolutionIndex;
    if (resolutionDropdown) {
        resolutionDropdown->setValue(resolutionIndex);
        resolutionDropdown->refreshShownValue();
    }
}

void resdrop::SetQuality(int qualityIndex) {
    engine::QualitySettings::setQualityLevel(qualityIndex);
}

void resdrop::SetFullScreen(bool isFullscreen) {
    engine::Screen::setFullScreen(isFullscreen);
}

void resdrop::reflect(engine::Reflector& r) {
    r.field("resolutionDropdown", resolutionDropdown)
        .field("qualityDropdown", qualityDropdown)
        .op("SetResolution", &resdrop::SetResolution)
        .op("SetQuality", &resdrop::SetQuality)
        .op("SetFullScreen", &resdrop::SetFullScreen);
}

}  // namespace settings

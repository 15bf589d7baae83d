#include "settings/resolution.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/store/settings_store.h"

namespace settings {
namespace {

// In full screen the display keeps its native size (a desktop window keeps its own): the 3D view
// is drawn at the size set here and stretched over it, while the user interface stays sharp at
// the display's size.
void applyScale(int quality) {
    const int x = engine::Settings::getInt("OriginalX");
    const int y = engine::Settings::getInt("OriginalY");
    if (quality == 0) {
        engine::Screen::setResolution(
            static_cast<int>(static_cast<float>(x) * resolution::kReducedScale),
            static_cast<int>(static_cast<float>(y) * resolution::kReducedScale), true);
    } else if (quality == 1) {
        engine::Screen::setResolution(x, y, true);
    }
}

}  // namespace

void resolution::awake() {
    if (engine::Settings::getInt("FirstRun") != 1) {
        const engine::Resolution native = engine::Screen::nativeResolution();
        engine::Settings::setInt("OriginalX", native.width);
        engine::Settings::setInt("OriginalY", native.height);
        engine::Settings::setInt("FirstRun", 1);
    }
    applyScale(engine::Settings::getInt("ResQuality"));
}

void resolution::onEnable() {
    const int stored = engine::Settings::getInt("ResQuality");
    if (!resolutionQuality || (stored != 0 && stored != 1)) {
        return;
    }
    // Only shows the stored choice: the dropdown's change handler calls back in here.
    showing_ = true;
    resolutionQuality->setValue(stored);
    resolutionQuality->refreshShownValue();
    showing_ = false;
}

void resolution::SetResolution() {
    if (showing_ || !resolutionQuality) {
        return;
    }
    const int index = resolutionQuality->value();
    applyScale(index);
    engine::Settings::setInt("ResQuality", index);
}

void resolution::reflect(engine::Reflector& r) {
    r.field("resolutionQuality", resolutionQuality).op("SetResolution", &resolution::SetResolution);
}

}  // namespace settings

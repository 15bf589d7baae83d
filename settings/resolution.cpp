#include "settings/resolution.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/render/render_pipeline.h"
#include "engine/store/settings_store.h"

namespace settings {
namespace {

// The screen stays at the native size so the user interface is drawn sharp; only the 3D view is
// drawn smaller (at truncate(native x 0.7) per side) and stretched over it.
void applyScale(int quality) {
    const int x = engine::Settings::getInt("OriginalX");
    const int y = engine::Settings::getInt("OriginalY");
    if (quality == 0) {
        engine::Screen::setResolution(x, y, true);
        engine::RenderSystem::setRenderScale(resolution::kReducedScale);
    } else if (quality == 1) {
        engine::Screen::setResolution(x, y, true);
        engine::RenderSystem::setRenderScale(1.0f);
    }
}

}  // namespace

void resolution::awake() {
    if (engine::Settings::getInt("FirstRun") != 1) {
        engine::Settings::setInt("OriginalX", engine::Screen::width());
        engine::Settings::setInt("OriginalY", engine::Screen::height());
        engine::Settings::setInt("FirstRun", 1);
    }
    applyScale(engine::Settings::getInt("ResQuality"));
}

void resolution::SetResolution() {
    if (!resolutionQuality) {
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

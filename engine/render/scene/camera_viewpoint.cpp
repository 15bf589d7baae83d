#include "engine/render/scene/camera_viewpoint.h"

#include "engine/core/field_traits.h"
#include "engine/core/reflection.h"

namespace engine {

void CameraViewpoint::Show(bool on) {
    if (on != shown_) {
        onShownChanged(on);
    }
    shown_ = on;
    if (view) {
        view->setActive(on);
    }
}

void CameraViewpoint::onDisable() {
    // A viewpoint left on would keep covering the game's own cameras.
    if (shown_) {
        Show(false);
    }
}

void CameraViewpoint::reflectView(Reflector& r) {
    r.field("view", view);
    r.op("Show", &CameraViewpoint::Show);
}

}  // namespace engine

#include "rendering/reflection/mirror_viewpoint.h"

#include "engine/core/field_traits.h"
#include "engine/core/reflection.h"

namespace rendering {

void MirrorViewpoint::Show(bool on) {
    shown_ = on;
    if (view) {
        view->setActive(on);
    }
}

void MirrorViewpoint::onDisable() {
    // A viewpoint left on would keep covering the game's own cameras.
    if (shown_) {
        Show(false);
    }
}

void MirrorViewpoint::reflect(engine::Reflector& r) {
    r.field("view", view);
    r.op("Show", &MirrorViewpoint::Show);
}

}  // namespace rendering

#include "engine/render/scene/scene_drawer.h"

namespace engine {
namespace {
SceneDrawer* activeDrawer = nullptr;
}

SceneDrawer* SceneDrawer::active() {
    return activeDrawer;
}

void SceneDrawer::setActive(SceneDrawer* drawer) {
    activeDrawer = drawer;
}

}  // namespace engine

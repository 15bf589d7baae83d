/*
 * Keeps the active drawer as a plain, non-owning pointer in the current context's state, so the
 * value read depends on which context is current.
 */
#include "engine/render/scene/scene_drawer.h"

#include "engine/core/context.h"

namespace engine {
namespace {
// Held by the engine's context.
struct ActiveDrawer {
    SceneDrawer* value = nullptr;
};
SceneDrawer*& activeDrawer() {
    return Context::current().state<ActiveDrawer>().value;
}
}  // namespace

SceneDrawer* SceneDrawer::active() {
    return activeDrawer();
}

void SceneDrawer::setActive(SceneDrawer* drawer) {
    activeDrawer() = drawer;
}

}  // namespace engine

#include "game/flow/splash.h"

#include <climits>

#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace game {

void Splash::update() {
    if (!slide) {
        return;
    }
    slide->setValue(slide->value() + engine::Time::deltaTime() * speed);
    if (slide->value() < kMenuThreshold) {
        return;
    }
    const int before = count;
    // Saturates rather than wrapping, so the load can never start a second time.
    if (count < INT_MAX) {
        ++count;
    }
    if (before == 0) {
        engine::Log::info("Load");
        engine::SceneManager::loadSceneAsync(kMenuScene);
    }
}

void Splash::reflect(engine::Reflector& r) {
    r.field("slide", slide).field("speed", speed).field("count", count);
}

}  // namespace game

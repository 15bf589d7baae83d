#include "game/show_achievemnt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "platform/social/game_services.h"

namespace game {
namespace {

// The primary pointer's position (pixels from the top left) when it went down this frame.
bool primaryWentDown(engine::Vector2& at) {
    if (engine::Input::touchCount() > 0) {
        const engine::Touch t = engine::Input::getTouch(0);
        if (t.phase == engine::TouchPhase::Began) {
            at = t.position;
            return true;
        }
    }
    if (engine::Input::getMouseButtonDown(0)) {
        at = engine::Input::mousePosition();
        return true;
    }
    return false;
}

}  // namespace

bool ShowAchievemnt::pressedOnThis() const {
    engine::Vector2 pointer;
    engine::Camera* camera = engine::Camera::main();
    if (!primaryWentDown(pointer) || camera == nullptr) {
        return false;
    }
    // The pointer is in display pixels; the camera draws at the screen size the game set.
    const float sx = static_cast<float>(engine::Screen::width()) /
                     static_cast<float>(std::max(1, engine::Screen::displayWidth()));
    const float sy = static_cast<float>(engine::Screen::height()) /
                     static_cast<float>(std::max(1, engine::Screen::displayHeight()));
    const float screenY = static_cast<float>(engine::Screen::height()) - pointer.y * sy;
    const engine::Ray ray = camera->screenPointToRay({pointer.x * sx, screenY, 0.0f});
    // Where the ray meets the object's plane (z of the object), in the object's own x-y frame.
    const engine::Vector3 origin = transform().position();
    if (std::fabs(ray.direction.z) < 1e-6f) {
        return false;
    }
    const float distance = (origin.z - ray.origin.z) / ray.direction.z;
    if (distance < 0.0f) {
        return false;
    }
    const engine::Vector3 hit = ray.getPoint(distance);
    const engine::Vector3 local = transform().worldToLocal() * engine::Vector4(hit, 1.0f);
    return std::fabs(local.x) <= colliderSize.x * 0.5f &&
           std::fabs(local.y) <= colliderSize.y * 0.5f;
}

void ShowAchievemnt::update() {
    if (!pressedOnThis()) {
        return;
    }
    platform::GameServices& services = platform::GameServices::instance();
    if (services.isSignedIn()) {
        services.showAchievementsUI();
        return;
    }
    services.authenticate([](bool ok) {
        engine::Log::info(std::string("Authenticated ") + (ok ? "True" : "False"));
        platform::GameServices::instance().showAchievementsUI();
    });
}

void ShowAchievemnt::reflect(engine::Reflector& r) {
    r.field("colliderSize", colliderSize);
}

}  // namespace game

#include "game/screens/show_achievemnt.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/scene/camera.h"
#include "engine/ui/ui_frame.h"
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

// Where the camera's ray through a point in display pixels (y down) meets the plane z = planeZ.
std::optional<engine::Vector3> displayPointOnPlane(const engine::Camera& camera,
                                                   engine::Vector2 point, float planeZ) {
    // The pointer and the interface are in display pixels; the camera draws at the screen size
    // the game set.
    const float sx = static_cast<float>(engine::Screen::width()) /
                     static_cast<float>(std::max(1, engine::Screen::displayWidth()));
    const float sy = static_cast<float>(engine::Screen::height()) /
                     static_cast<float>(std::max(1, engine::Screen::displayHeight()));
    const float screenY = static_cast<float>(engine::Screen::height()) - point.y * sy;
    const engine::Ray ray = camera.screenPointToRay({point.x * sx, screenY, 0.0f});
    if (std::fabs(ray.direction.z) < 1e-6f) {
        return std::nullopt;
    }
    const float distance = (planeZ - ray.origin.z) / ray.direction.z;
    if (distance < 0.0f) {
        return std::nullopt;
    }
    return ray.getPoint(distance);
}

}  // namespace

void ShowAchievemnt::fitToButton() {
    engine::Camera* camera = engine::Camera::main();
    if (!button || camera == nullptr) {
        return;
    }
    const std::optional<engine::UiRect> rect = engine::uiScreenRect(*button);
    if (!rect) {
        return;
    }
    const float z = transform().position().z;
    const auto topLeft = displayPointOnPlane(*camera, {rect->x, rect->y}, z);
    const auto bottomRight = displayPointOnPlane(*camera, {rect->right(), rect->bottom()}, z);
    if (!topLeft || !bottomRight) {
        return;
    }
    transform().setPosition((*topLeft + *bottomRight) * 0.5f);
    // The collider is in the object's own units, which its scale stretches.
    const engine::Vector3 scale = transform().lossyScale();
    colliderSize = {std::fabs(bottomRight->x - topLeft->x) / std::max(std::fabs(scale.x), 1e-6f),
                    std::fabs(topLeft->y - bottomRight->y) / std::max(std::fabs(scale.y), 1e-6f)};
}

bool ShowAchievemnt::pressedOnThis() const {
    engine::Vector2 pointer;
    engine::Camera* camera = engine::Camera::main();
    if (!primaryWentDown(pointer) || camera == nullptr) {
        return false;
    }
    // Where the pointer meets the object's plane, in the object's own x-y frame.
    const auto hit = displayPointOnPlane(*camera, pointer, transform().position().z);
    if (!hit) {
        return false;
    }
    const engine::Vector3 local = transform().worldToLocal() * engine::Vector4(*hit, 1.0f);
    if (std::fabs(local.x) > colliderSize.x * 0.5f || std::fabs(local.y) > colliderSize.y * 0.5f) {
        return false;
    }
    // The collider reads the raw pointer, so a panel or dialog drawn over the button must not
    // let a press on it through.
    const engine::GameObject* top = engine::uiRaycast(pointer);
    return top == nullptr || (button && top->transform().isChildOf(&button->transform()));
}

void ShowAchievemnt::update() {
    fitToButton();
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
    r.field("colliderSize", colliderSize).field("button", button);
}

}  // namespace game

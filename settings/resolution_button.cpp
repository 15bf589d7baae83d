/*
 * Each size handler asks the engine for a fixed width and height and passes the current
 * full-screen state along, so the window mode survives a size change. The handlers never touch the
 * label: every update rewrites it from the size the screen reports.
 */
#include "settings/resolution_button.h"

#include <string>

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"

namespace settings {
namespace {

void setSize(int width, int height) {
    engine::Screen::setResolution(width, height, engine::Screen::fullScreen());
}

}  // namespace

void ResolutionButton::start() {
    engine::GameObject* label = engine::GameObject::find(kLabelPath);
    // The lookup replaces any reference set through reflection; a missing object leaves it null,
    // and update() then does nothing.
    ResoText = label != nullptr ? label->getComponent<engine::Text>() : nullptr;
}

void ResolutionButton::update() {
    if (ResoText) {
        ResoText->text = std::to_string(engine::Screen::width()) + "\u00d7" +
                         std::to_string(engine::Screen::height());
    }
}

void ResolutionButton::Resolution_H() {
    setSize(1600, 900);
}

void ResolutionButton::Resolution_M() {
    setSize(1280, 720);
}

void ResolutionButton::Resolution_L() {
    setSize(704, 480);
}

void ResolutionButton::reflect(engine::Reflector& r) {
    r.field("ResoText", ResoText)
        .op("Resolution_H", &ResolutionButton::Resolution_H)
        .op("Resolution_M", &ResolutionButton::Resolution_M)
        .op("Resolution_L", &ResolutionButton::Resolution_L);
}

}  // namespace settings

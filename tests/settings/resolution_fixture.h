#pragma once

#include <ostream>

#include "engine/ui/dropdown.h"
#include "settings/resolution.h"
#include "tests/settings/settings_fixture.h"

// Screen sizes as the tests compare them, and a fixture that makes the render-scale component.
namespace settings_test {

struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << s.width << "x" << s.height;
}
inline Size screenSize() {
    return {engine::Screen::width(), engine::Screen::height()};
}
inline Size renderSize() {
    return {engine::RenderSystem::renderWidth(), engine::RenderSystem::renderHeight()};
}
inline Size displaySize() {
    return {engine::Screen::displayWidth(), engine::Screen::displayHeight()};
}

class ResolutionTest : public SettingsTest {
protected:
    // A `resolution` whose render-scale dropdown lists "Reduced" then "Full".
    settings::resolution* makeResolution() {
        engine::GameObject* go = engine::GameObject::create("Resolution");
        dropdown = go->addComponent<engine::Dropdown>();
        dropdown->options = {"Reduced", "Full"};
        auto* r = go->addComponent<settings::resolution>();
        r->resolutionQuality = dropdown;
        return r;
    }
    engine::Dropdown* dropdown = nullptr;
};

}  // namespace settings_test

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/slider.h"

namespace game {

// Fills the splash bar and starts loading the menu the first frame the bar reaches 0.75.
class Splash : public engine::Script {
    ENGINE_COMPONENT(Splash)
public:
    static constexpr float kMenuThreshold = 0.75f;
    static constexpr const char* kMenuScene = "MainMenu";

    engine::Ref<engine::Slider> slide;
    float speed = 0.0f;
    int count = 0;

    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace game

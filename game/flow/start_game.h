#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

namespace game {

// A countdown label that shows the seconds left and reveals a button when it runs out.
class StartGame : public engine::Script {
    ENGINE_COMPONENT(StartGame)
public:
    float timeLeft = 3.0f;
    engine::Ref<engine::Text> startText;
    engine::Ref<engine::GameObject> button;

    void update() override;
    void reflect(engine::Reflector& r) override;
};

// A number shown as a whole number, rounded half away from zero; never "-0".
std::string wholeNumberText(float value);

}  // namespace game

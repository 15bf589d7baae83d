#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

namespace settings {

// The readout's text for `frames` frames on the current screen and graphics device.
std::string fpsText(int frames);

// Diagnostic overlay: about once a second, the frames drawn in the last second, the screen size,
// the graphics interface and the rendering feature set. Asks for 200 frames a second.
class FPS_FS : public engine::Script {
    ENGINE_COMPONENT(FPS_FS)
public:
    static constexpr int kTargetFrameRate = 200;

    engine::Ref<engine::Text> TextC;
    int Frames = 0;
    float TimePassed = 0.0f;

    void start() override;
    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace settings

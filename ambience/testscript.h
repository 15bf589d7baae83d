#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/scene/light.h"
#include "engine/ui/toggle.h"

namespace ambience {

// Switches the sun light's shadows and the scene fog from two toggles, every frame.
class testscript : public engine::Script {
    ENGINE_COMPONENT(testscript)
public:
    engine::Ref<engine::Light> mylight;
    engine::Ref<engine::Toggle> shadow;
    engine::Ref<engine::Toggle> foga;

    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace ambience

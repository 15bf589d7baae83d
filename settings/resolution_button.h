#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

namespace settings {

// Three fixed-size buttons and a label showing the current screen size.
class ResolutionButton : public engine::Script {
    ENGINE_COMPONENT(ResolutionButton)
public:
    static constexpr const char* kLabelPath = "ResolutioText/NowResolutionText";

    engine::Ref<engine::Text> ResoText;

    void start() override;
    void update() override;
    void Resolution_H();
    void Resolution_M();
    void Resolution_L();
    void reflect(engine::Reflector& r) override;
};

}  // namespace settings

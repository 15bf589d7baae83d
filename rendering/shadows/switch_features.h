#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/scene/feature_choice.h"

namespace rendering {

class CombinedShadows;

// Toggles shadow-caster combining on its object from the pad's A button, Space or a new touch,
// and names the current choice for the frame-rate readout.
class SwitchFeatures : public engine::Script {
    ENGINE_COMPONENT(SwitchFeatures)
public:
    static constexpr const char* kButton = "Xbox_A";

    engine::Ref<CombinedShadows> fastShadows;
    // 0: combining on, 1: off. Lives for the run, so a newly loaded scene takes the last choice.
    static int& selection() { return engine::FeatureChoice::selection(); }

    static std::string GetCurrentFeatureString();

    void awake() override;
    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace rendering

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/dropdown.h"

namespace settings {

// Records the native screen size once per installation and applies the stored render scale
// (70 % or full) every time it is created, before the rest of its scene starts.
class resolution : public engine::Script {
    ENGINE_COMPONENT(resolution)
public:
    static constexpr int kExecutionOrder = -2000;
    static constexpr float kReducedScale = 0.7f;

    // Entry 0 = reduced, entry 1 = full.
    engine::Ref<engine::Dropdown> resolutionQuality;

    void awake() override;
    void onEnable() override;
    // Bound to the render-scale dropdown.
    void SetResolution();
    void reflect(engine::Reflector& r) override;

private:
    bool showing_ = false;
};

}  // namespace settings

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/render/scene/reflection_probe.h"

namespace ambience {

// Re-renders a reflection probe once every `frameCount` frames, spreading its cost.
class RPRefresh : public engine::Script {
    ENGINE_COMPONENT(RPRefresh)
public:
    engine::Ref<engine::ReflectionProbe> reflectionProbe;
    // Frames between renders; below 1 counts as 1.
    int frameCount = 1;

    void start() override;
    // Deactivating the object ends the loop, so coming back (the lake probe by day after night)
    // starts it again, counting from then.
    void onEnable() override;
    void reflect(engine::Reflector& r) override;

private:
    engine::Routine RefreshLoopRoutine();

    bool started_ = false;
};

}  // namespace ambience

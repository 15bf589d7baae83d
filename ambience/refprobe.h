#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/reflection_probe.h"

namespace ambience {

// Re-renders a reflection probe into its own texture every frame (for small scenes).
class refprobe : public engine::Script {
    ENGINE_COMPONENT(refprobe)
public:
    engine::Ref<engine::ReflectionProbe> ef;
    // Always none: the probe renders into its own texture.
    std::shared_ptr<engine::RenderTexture> targetTexture;

    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace ambience

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/render/scene/camera.h"

namespace settings {

// Fits its camera's viewport to `targetAspect` (width, height), full when the shapes match.
class CameraCrop : public engine::Script {
    ENGINE_COMPONENT(CameraCrop)
public:
    engine::Vector2 targetAspect{16.0f, 9.0f};
    engine::Ref<engine::Camera> _camera;

    void start() override;
    // Again after a change of screen size.
    void UpdateCrop();
    void reflect(engine::Reflector& r) override;
};

}  // namespace settings

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/scene/camera.h"

namespace ambience {

// Zooms its camera with a two-finger pinch: fingers apart zoom in, together zoom out.
class PinchZoom : public engine::Script {
    ENGINE_COMPONENT(PinchZoom)
public:
    static constexpr float kMinOrthoSize = 0.1f;
    static constexpr float kMinFieldOfView = 0.1f;
    static constexpr float kMaxFieldOfView = 179.9f;

    // Field-of-view degrees per pixel of pinch.
    float perspectiveZoomSpeed = 0.5f;
    // Orthographic size units per pixel of pinch.
    float orthoZoomSpeed = 0.5f;
    engine::Ref<engine::Camera> camera;

    void start() override;
    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace ambience

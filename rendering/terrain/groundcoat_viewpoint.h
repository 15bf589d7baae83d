#pragma once

#include "engine/render/scene/camera_viewpoint.h"

namespace Groundcoat {

// A fixed look over the painted terrain for scripts and screenshots. While shown, a
// `fogDensity` of 0 or more thins the scene's fog so distant ground stays readable; the scene's
// own density comes back on hiding.
class GroundcoatViewpoint : public engine::CameraViewpoint {
    ENGINE_COMPONENT(GroundcoatViewpoint)
public:
    float fogDensity = -1.0f;

    void reflect(engine::Reflector& r) override;

protected:
    void onShownChanged(bool on) override;

private:
    float sceneFogDensity_ = 0.0f;
};

}  // namespace Groundcoat
